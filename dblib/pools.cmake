# Memory pools of the database library: message log and host hooks, chunks
# and sub-chunks, pool creation, compaction and dumps, the swap file, the
# memory utilities and the Currents pool.
tess_library(dblib_mem SOURCES
  host_hooks.cpp profile.cpp msg_log.cpp
  chunk.cpp chunk_hooks.cpp chunk_maint.cpp chunk_dump.cpp chunk_memory.cpp
  swap_file.cpp mem_util.cpp currents.cpp pool_reset.cpp
  LIBS platform_dos platform_heap)

tess_tests(dblib_pools_tests SOURCES
  tests/pool_test_support.cpp
  tests/msg_log_test.cpp tests/chunk_test.cpp tests/chunk_maint_test.cpp tests/swap_file_test.cpp
  tests/chunk_memory_test.cpp tests/mem_util_test.cpp tests/pool_seams_test.cpp tests/pool_stress_test.cpp
  tests/swap_file_name_test.cpp
  LIBS dblib_mem)

tess_bench(dblib_pools_bench SOURCES bench/pool_bench.cpp LIBS dblib_mem)
