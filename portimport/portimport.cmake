# The import framework shared by the portfolio importers, and the MYM and
# Quicken readers.
tess_library(portimport_core SOURCES
  import_framework.cpp import_records.cpp security_info.cpp security_refresh.cpp
  security_tables.cpp text_helpers.cpp verify_hook.cpp
  LIBS platform_dos)
tess_library(portimport_readers SOURCES input_files.cpp mym_reader.cpp quicken_reader.cpp LIBS portimport_core)

tess_tests(portimport_tests SOURCES
  tests/import_fixture.cpp tests/text_helpers_test.cpp tests/framework_test.cpp tests/security_info_test.cpp
  tests/mym_reader_test.cpp tests/quicken_reader_test.cpp tests/hostile_input_test.cpp
  LIBS portimport_readers)

# The verify dialogs and the two programs stand on the dialog library.
if(TARGET dialogs)
  tess_library(portimport_verify SOURCES verify_dialogs.cpp LIBS portimport_core dialogs)
  tess_program(mymimport SOURCES mym_main.cpp LIBS portimport_readers portimport_verify)
  tess_program(quickenimport SOURCES quicken_main.cpp LIBS portimport_readers portimport_verify)
  tess_tests(portimport_dialog_tests SOURCES
    tests/verify_dialogs_test.cpp tests/program_test.cpp tests/terminal_run_test.cpp
    LIBS portimport_readers portimport_verify)
  add_dependencies(portimport_dialog_tests mymimport quickenimport)
endif()
