tess_library(platform_dos SOURCES
  dos_path.cpp dos_file.cpp dos_find.cpp dos_text.cpp dos_clock.cpp dos_rand.cpp)

tess_tests(platform_dos_tests SOURCES
  tests/dos_path_test.cpp tests/dos_file_test.cpp tests/dos_odd_input_test.cpp
  LIBS platform_dos)
