// Sorting the record numbers of a flat class by the key of one index, for
// the rebuild (deltas/flat/flat_update.h). The records are read from
// deltas.zzz. When every slot's key fits in the "KeyBuffer" chunk the keys
// are fetched once and the order is sorted in memory; otherwise runs of
// VKRIP records (fewer when their keys do not fit the buffer) are sorted
// one by one and merged. A sorted run keeps only its record numbers (in
// the order array); the merge reads each run's next key from deltas.zzz
// and merges as many runs at once as the buffer holds keys for, in further
// passes when there are more. Only a buffer too small for two keys fails.
#pragma once

#include <cstdint>
#include <vector>

#include "dblib/schema/schema_entries.h"

namespace deltas {

// Sub-chunk ids of "KeyBuffer".
constexpr std::int32_t kAllKeysId = -20;      // every slot's key (or one run's, by record number)
constexpr std::int32_t kMergeKeysId = -21;    // each merged run's largest remaining key
constexpr std::int32_t kMergeCountsId = -22;  // records left per merged run
constexpr std::int32_t kMergeRecsId = -23;    // each merged run's next record number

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
// The merge of sorted runs of `records_per_run` record numbers (fewer when
// the buffer holds fewer keys); 0, or -1 when the buffer is too small for
// two keys or a record could not be read (logged).
int MergeSortIndex(std::vector<std::uint16_t>& values, int records_per_run);
// n / 8 random swaps (n >= 8) with the unseeded generator, so that a run
// is repeatable.
void ShuffleOrder(std::vector<std::uint16_t>& order);
// Records per run: VKRIP, default 128, at least 1.
int RecordsPerRun();

}  // namespace deltas
