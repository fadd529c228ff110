// Searches that reach every path of the flat-file search of a class with
// two indexes (the damaged-file tests and the flat-file fuzz target):
// every search type with key values at the edges, and walks from either
// end of an index.
#pragma once

#include <cstdint>

#include "dblib/objects/object_instance.h"
#include "dblib/objects/search.h"

namespace flattest {

// Every search type on indexes 1 and 2, each with the values -1, 0, 30, 35
// and 32767; the objects found are released.
inline void search_every_type(std::int16_t cls) {
  using namespace dblib;
  for (std::int16_t index : {1, 2}) {
    for (int type : {kSearchEqual, kSearchGreater, kSearchGreaterOrEqual, kSearchLess, kSearchLessOrEqual,
                     kSearchFirst, kSearchLast, kSearchDirect, kSearchKeyBuffer}) {
      for (int value : {-1, 0, 30, 35, 32767}) {
        std::uint8_t ready[80] = {};
        SearchArgs args{{KeyArg(value)}, value, ready};
        const ObjectNumber n = DMSearchNew(cls, index, type, -1, args);
        if (n >= 0) DMRelease(n);
      }
    }
  }
}

// The records met walking the index from its first (or last) record, at
// most limit + 1 of them.
inline int walk_index(std::int16_t cls, std::int16_t index, bool forward, int limit) {
  using namespace dblib;
  ObjectNumber n =
      DMSearchNew(cls, index, forward ? kSearchFirst : kSearchLast, -1, SearchArgs{{}, 0, nullptr});
  int seen = 0;
  while (n >= 0 && seen <= limit) {
    ++seen;
    const ObjectNumber next =
        DMSearchNew(cls, index, forward ? kSearchNext : kSearchPrevious, n, SearchArgs{{}, 0, nullptr});
    DMRelease(n);
    n = next;
  }
  if (n >= 0) DMRelease(n);
  return seen;
}

}  // namespace flattest
