# dbfimport: the dBASE portfolio reader on the import framework, the verify
# dialogs and the dBASE table library.
if(TARGET dialogs)
  tess_library(portimport_dbf SOURCES dbf_image.cpp dbf_reader.cpp ffstor.cpp
    LIBS portimport_core portimport_verify dbase_core)
  tess_program(dbfimport SOURCES dbf_main.cpp LIBS portimport_dbf)
endif()

# Sample tables for the demo, made with the tests' independent table writer.
tess_program(make_sample_dbf SOURCES make_sample_dbf.cpp LIBS platform_dos)

if(TARGET portimport_dbf)
  tess_tests(portimport_dbf_tests SOURCES
    tests/import_fixture.cpp tests/ffstor_test.cpp tests/dbf_reader_test.cpp tests/dbf_hostile_input_test.cpp
    LIBS portimport_dbf)
endif()
if(TARGET dbfimport)
  tess_tests(portimport_dbf_program_tests SOURCES tests/dbf_program_test.cpp tests/dbf_terminal_test.cpp
    LIBS platform_dos)
  add_dependencies(portimport_dbf_program_tests dbfimport)
endif()
