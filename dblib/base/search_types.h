// The search types of DMSearch and its entries (dblib/objects/search.h),
// shared by the record-manager search and the flat-file search below it.
#pragma once

namespace dblib {

enum SearchType : int {
  kSearchEqual = 5,           // DMFind: Get Equal
  kSearchNext = 6,            // DMNext
  kSearchPrevious = 7,        // DMPrev
  kSearchGreater = 8,         // DMMore
  kSearchGreaterOrEqual = 9,  // DMMoreEqual
  kSearchLess = 10,           // DMLess
  kSearchLessOrEqual = 11,    // DMLessEqual
  kSearchFirst = 12,          // DMFirst
  kSearchLast = 13,           // DMLast
  kSearchDirect = 23,         // DMDirect: a record position
  kSearchKeyBuffer = 990,     // DMFind with a ready key buffer
};
// Results of the flat search (the record manager's status words).
inline constexpr int kFlatFound = 0;
inline constexpr int kFlatNotFound = 9;

}  // namespace dblib
