# The record-manager file layer: seven file slots over platform/recmgr.h.
tess_library(dblib_bt SOURCES bt_file.cpp bt_ops.cpp
  LIBS dblib_mem platform_recmgr)

tess_tests(dblib_bt_tests SOURCES tests/bt_file_test.cpp LIBS dblib_bt)

tess_bench(dblib_bt_bench SOURCES tests/bt_bench.cpp LIBS dblib_bt)
