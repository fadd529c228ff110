# Database library extensions: memberimport's general allocator and its
# locked-chunk list, the keyed text file with its "StrCache" pool, and the
# bond rating and kind texts.
tess_library(dblib_ext SOURCES
  locked_chunks.cpp general_alloc.cpp keyed_text.cpp bond_texts.cpp
  LIBS dblib_mem platform_dos platform_heap)

tess_tests(dblib_ext_tests SOURCES
  tests/pool_test_support.cpp
  tests/general_alloc_test.cpp tests/locked_chunks_test.cpp tests/keyed_text_test.cpp
  tests/bond_texts_test.cpp
  LIBS dblib_ext)
