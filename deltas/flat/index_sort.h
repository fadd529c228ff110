// Sorting the record numbers of a flat class by the key of one index, for
// the rebuild (deltas/flat/flat_update.h). The records are read from
// deltas.zzz. When every slot's key fits in the "KeyBuffer" chunk the keys
// are fetched once and the order is sorted in memory; otherwise runs of
// VKRIP records are sorted one by one and merged, their buffers being
// sub-chunks of "KeyBuffer" that the chunk manager may move to the swap
// file while other runs are made.
#pragma once

#include <cstdint>
#include <vector>

#include "dblib/schema/schema_entries.h"

namespace deltas {

// Sub-chunk ids of "KeyBuffer".
constexpr std::int32_t kAllKeysId = -20;      // every slot's key (or one run's, by record number)
constexpr std::int32_t kMergeKeysId = -21;    // each run's largest remaining key
constexpr std::int32_t kMergeCountsId = -22;  // records left per run
constexpr std::int32_t kMergeRecsId = -23;    // each run's next record number
constexpr std::int32_t kRunRecsBase = 500;    // run r's record numbers: -(r + 500); its keys: r

// Key bytes of the current index entry: per segment element count x 1
// (chars), 2 (short), 4 (long, float) or 8 (double); types 5-7 nothing.
int IndexKeyLength();

// Bytes a key of the index takes in the sort buffers: what its segments
// cover when extracted, at least IndexKeyLength's count (so that a
// comparison never reads into the next key), at most 80.
int SortKeyBytes(const dblib::IndexEntry& entry);

// Makes the current index (position `index` of the class record) the one
// sorted by: formats "KeyBuffer" anew and forgets the keys of the last one.
void BeginIndexSort(int index);

// Sorts an order of record numbers (each below the working slots) by the
// key of the current index. Ties of the third and later indexes follow the
// second index's order when that is kept; other ties are left to the sort.
// 0, or -1 when the merge sort could not get its buffers (logged) or a
// record could not be read.
int SortOrderByKey(std::vector<std::uint16_t>& order);

// The parts, for tests and for the rebuild.
// Reads every slot's key into sub-chunk -20 when it fits: 1 done, 0 when
// the keys do not fit (the merge sort is used), -1 when a record could not
// be read.
int FetchAllKeys();
// Compares the keys of two record numbers (FetchAllKeys must have
// succeeded).
int CompareRecordKeys(std::uint16_t a, std::uint16_t b);
// The merge of sorted runs of `records_per_run` record numbers; 0 or -1.
int MergeSortIndex(std::vector<std::uint16_t>& values, int records_per_run);
// n / 8 random swaps (n >= 8) with the unseeded generator, so that a run
// is repeatable.
void ShuffleOrder(std::vector<std::uint16_t>& order);
// Records per run: VKRIP, default 128, at least 1.
int RecordsPerRun();

}  // namespace deltas
