# The DOS memory heaps (huge, far, near) as one tagged allocator with a
# capacity per heap.
tess_library(platform_heap SOURCES dos_heap.cpp)

tess_tests(platform_heap_tests SOURCES tests/dos_heap_test.cpp LIBS platform_heap)
