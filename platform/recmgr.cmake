# The record manager: the keyed-file service the database library calls,
# each file one SQLite database.
find_package(SQLite3 REQUIRED)

tess_library(platform_recmgr SOURCES
  recmgr.cpp recmgr_filedef.cpp recmgr_key.cpp recmgr_store.cpp
  LIBS SQLite::SQLite3 platform_dos)

tess_tests(platform_recmgr_tests SOURCES
  tests/recmgr_key_test.cpp tests/recmgr_test.cpp tests/recmgr_model_test.cpp
  tests/recmgr_crash_test.cpp tests/recmgr_damage_test.cpp
  LIBS platform_recmgr)

tess_bench(platform_recmgr_bench SOURCES tests/recmgr_bench.cpp LIBS platform_recmgr)
