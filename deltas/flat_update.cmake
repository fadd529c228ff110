# deltas' update of the classes kept in flat ".dat" files: the selection
# of a class by SET_CLASS_INDEX, the work copy deltas.zzz, the index sort
# (in memory or by a merge of runs) and the rebuild into deltas.xxx, which
# replaces the class's file once the layout checker accepts it.
tess_library(deltas_flat SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/flat_update.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/flat_rebuild.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/index_sort.cpp
  LIBS dblib_objects deltas_screen platform_dos)

tess_tests(flat_update_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/flat_update_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/flat_update_spinner_test.cpp
  LIBS deltas_flat dblib_flat_writer dblib_sample_schema)
