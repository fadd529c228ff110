tess_library(dbase_core SOURCES
  exceptions.cpp error_text.cpp decimal_parse.cpp packed_date.cpp dos_services.cpp
  name_search.cpp tagged_heap.cpp block_cache.cpp file_access.cpp table.cpp field.cpp memo.cpp
  LIBS platform_dos platform_curdir)

tess_tests(dbase_core_tests SOURCES
  tests/exceptions_test.cpp tests/decimal_parse_test.cpp tests/packed_date_test.cpp
  tests/name_search_test.cpp tests/heap_cache_test.cpp tests/file_access_test.cpp
  tests/table_test.cpp tests/field_test.cpp tests/memo_test.cpp tests/roundtrip_test.cpp tests/table_damage_test.cpp
  LIBS dbase_core)

tess_bench(dbase_table_bench SOURCES bench/table_bench.cpp LIBS dbase_core)
