# Database library extensions: setting attributes by path, memberimport's
# variable-length class files with DMWriteEx, and the configuration records
# of classes 5100, 5150 and 5200.
tess_library(dblib_ext2 SOURCES attribute_path.cpp class_files_ex.cpp config_records.cpp
  LIBS dblib_objects dblib_schema dblib_bt dblib_mem dblib_dates)

tess_tests(dblib_ext2_tests SOURCES
  tests/attribute_path_test.cpp tests/write_ex_test.cpp tests/config_records_test.cpp
  LIBS dblib_ext2 dblib_sample_schema)
