# Objects of the database library: the object table and object instances,
# class data files, key comparison and searches, flat ".dat" files with
# their key cache, and the checker of the ".dat" layout.
tess_library(dblib_objects SOURCES
  key_compare.cpp flat_check.cpp object_table.cpp object_instance.cpp object_seams.cpp
  class_files.cpp search.cpp flat_file.cpp flat_cache.cpp flat_search.cpp
  LIBS dblib_schema dblib_bt dblib_mem dblib_dates)

# A small writer of ".dat" files for tests.
tess_library(dblib_flat_writer SOURCES tests/support/flat_writer.cpp LIBS dblib_objects)

tess_tests(dblib_objects_tests SOURCES
  tests/objects_key_compare_test.cpp tests/flat_check_test.cpp tests/objects_table_test.cpp
  tests/objects_class_files_test.cpp tests/search_test.cpp
  tests/flat_file_test.cpp tests/flat_damage_test.cpp
  LIBS dblib_objects dblib_flat_writer dblib_sample_schema)
