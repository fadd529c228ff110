# deltas' two small command-line modes: the research-database dates record
# (-TRESDBDATE) and the communication settings (-COMM).
tess_library(deltas_modes SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/research_dates.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/comm_settings.cpp
  LIBS dblib_ext2 dblib_objects dblib_dates dblib_mem platform_dos)

tess_tests(deltas_modes_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/research_dates_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/comm_settings_test.cpp
  LIBS deltas_modes dblib_sample_schema)
