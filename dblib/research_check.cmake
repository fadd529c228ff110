# memberimport's build of the library: the research-database presence
# check, the search entries of type 9 and the "Currents" pool entries.
tess_library(dblib_research SOURCES research_check.cpp
  LIBS dblib_objects dblib_mem)

tess_tests(dblib_research_tests SOURCES tests/research_check_test.cpp
  LIBS dblib_research dblib_sample_schema dblib_flat_writer)
