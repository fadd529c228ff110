tess_library(diskcheck_lib SOURCES diskcheck.cpp LIBS platform_dos)
tess_program(diskcheck SOURCES main.cpp LIBS diskcheck_lib)
tess_tests(diskcheck_tests SOURCES tests/diskcheck_test.cpp LIBS diskcheck_lib)
