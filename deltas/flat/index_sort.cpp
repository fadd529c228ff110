// The sort of a flat class's record numbers by the key of one index: in
// memory over every slot's key, or by a merge of sorted runs.
#include "deltas/flat/index_sort.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "dblib/base/host_hooks.h"
#include "dblib/base/msg_log.h"
#include "dblib/flat/flat_layout.h"
#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/schema/key_compare.h"
#include "dblib/schema/schema_cache.h"
#include "deltas/flat/flat_update.h"
#include "deltas/flat/flat_update_state.h"
#include "platform/dos/dos_rand.h"
#include "platform/dos/dos_text.h"

namespace deltas {

namespace {

// The key of the record in a slot of deltas.zzz, `stride` bytes.
bool read_key(UnDeltaState& s, std::uint16_t record, std::uint8_t* dest) {
  if (!read_at(s.work, record * stored_size(s), s.record_buffer, static_cast<std::size_t>(stored_size(s)))) {
    dblib::log_line("error reading %s record %u", kFlatWorkFile, record);
    return false;
  }
  std::uint8_t key[dblib::flat::kMaxKeyLength] = {};
  dblib::ExtractKey(s.record_buffer + dblib::flat::kPrefixSize, s.record_length, s.entry, key);
  std::memcpy(dest, key, static_cast<std::size_t>(s.key_stride));
  return true;
}

// Ties of the third and later indexes go by the second index's order.
int compare_keys(const UnDeltaState& s, const std::uint8_t* ka, std::uint16_t a, const std::uint8_t* kb,
                 std::uint16_t b) {
  Spinner(0);
  int c = dblib::_DMCompareIndexes(s.entry, ka, kb);
  if (c == 0 && s.secondary && s.index_position >= 2)
    c = static_cast<int>(static_cast<std::int16_t>(array_get(s.secondary, a))) -
        static_cast<int>(static_cast<std::int16_t>(array_get(s.secondary, b)));
  return c;
}

std::uint8_t* alloc_locked(dblib::Chunk* c, std::int32_t id, std::uint32_t bytes, const char* what) {
  if (dblib::alloc_chunk_units(c, id, bytes) == nullptr || dblib::lock_chunk(c, id) == nullptr) {
    dblib::log_line("Unable to allocate %d bytes for %s", static_cast<int>(bytes), what);
    return nullptr;
  }
  return dblib::fetch_chunk(c, id);
}

void free_ids(dblib::Chunk* c, std::initializer_list<std::int32_t> ids) {
  for (std::int32_t id : ids)
    if (dblib::find_sub_chunk(c, id)) dblib::free_chunk(c, id);
}

}  // namespace

int SortKeyBytes(const dblib::IndexEntry& entry) {
  int bytes = 0;
  for (int i = 0; i < entry.segment_count() && i < static_cast<int>(entry.segments.size()); ++i) {
    dblib::KeySegmentParts p = dblib::split_key_segment(entry.segments[static_cast<std::size_t>(i)]);
    if (p.type <= 4) bytes += dblib::segment_bytes(p);
  }
  return std::clamp(std::max(bytes, dblib::KeyLength(entry)), 1,
                    static_cast<int>(dblib::flat::kMaxKeyLength));
}

int RecordsPerRun() {
  return static_cast<int>(
      std::clamp<std::uint32_t>(dblib::env_number("VKRIP", kDefaultRecordsPerRun), 1, kMaxFlatRecords));
}

int IndexKeyLength() { return dblib::KeyLength(undelta_state().entry); }

void BeginIndexSort(int index) {
  UnDeltaState& s = undelta_state();
  s.index_position = index;
  s.entry = s.indexes[static_cast<std::size_t>(index)];
  s.key_length = -1;
  s.all_keys = nullptr;
  s.all_keys_size = 0;
  if (s.key_chunk) dblib::free_all_sub_chunks(s.key_chunk);
  s.key_chunk = s.key_block ? dblib::init_chunk("KeyBuffer", s.key_block, s.key_block_size) : nullptr;
}

void ShuffleOrder(std::vector<std::uint16_t>& order) {
  const int n = static_cast<int>(order.size());
  if (n < 8) return;
  for (int i = 0; i < n / 8; ++i) {
    int a = dos::rand() % n;
    int b = dos::rand() % n;
    if (a != b) std::swap(order[static_cast<std::size_t>(a)], order[static_cast<std::size_t>(b)]);
  }
}

int FetchAllKeys() {
  UnDeltaState& s = undelta_state();
  s.key_length = static_cast<std::int16_t>(IndexKeyLength());
  s.key_stride = SortKeyBytes(s.entry);
  s.all_keys_size = s.key_stride * std::max<std::int32_t>(s.working_slots, 0);
  if (s.all_keys && s.key_chunk) dblib::free_chunk(s.key_chunk, kAllKeysId);
  s.all_keys = nullptr;
  if (!s.key_chunk || dblib::check_chunks(s.key_chunk) < s.all_keys_size) return 0;
  dblib::LibrarySettings& lib = dblib::library_settings();
  const std::int16_t saved = lib.quiet_alloc;
  lib.quiet_alloc = 1;
  std::uint8_t* p =
      dblib::alloc_chunk_units(s.key_chunk, kAllKeysId, static_cast<std::uint32_t>(s.all_keys_size));
  lib.quiet_alloc = saved;
  if (!p) return 0;
  s.all_keys = dblib::lock_chunk(s.key_chunk, kAllKeysId);
  if (!s.all_keys) return 0;
  const int count = static_cast<int>(s.indexes.size());
  for (int k = 0; k < s.working_slots; ++k) {
    if (!read_key(s, static_cast<std::uint16_t>(k), s.all_keys + static_cast<std::size_t>(k) * s.key_stride))
      return -1;
    Spinner(1);
    if (k % 500 == 0)
      flat_progress("Rebuilding", dos::format("Fetching Keys Index %d of %d - Key %d of %d",
                                              s.index_position + 1, count, k + 1, s.working_slots));
  }
  return 1;
}

int CompareRecordKeys(std::uint16_t a, std::uint16_t b) {
  const UnDeltaState& s = undelta_state();
  return compare_keys(s, s.all_keys + static_cast<std::size_t>(a) * s.key_stride, a,
                      s.all_keys + static_cast<std::size_t>(b) * s.key_stride, b);
}

int SortOrderByKey(std::vector<std::uint16_t>& order) {
  UnDeltaState& s = undelta_state();
  for (std::uint16_t r : order)
    if (r >= s.working_slots) {
      dblib::log_line("sort of class %d: record %u outside %d slots", s.cls, r, s.working_slots);
      return -1;
    }
  if (s.key_length == -1) {
    if (FetchAllKeys() < 0) return kFlatNewFileFailed;
  }
  if (s.all_keys) {
    // A stable merge sort: a comparison that is no strict order (a float
    // key that is not a number) cannot make it run outside the order.
    std::stable_sort(order.begin(), order.end(),
                     [](std::uint16_t a, std::uint16_t b) { return CompareRecordKeys(a, b) < 0; });
    return 0;
  }
  return MergeSortIndex(order, RecordsPerRun());
}

int MergeSortIndex(std::vector<std::uint16_t>& values, int records_per_run) {
  UnDeltaState& s = undelta_state();
  dblib::Chunk* kc = s.key_chunk;
  const int n = static_cast<int>(values.size());
  if (n == 0) return 0;
  if (!kc) {
    dblib::log_line("Unable to allocate %d bytes for mergeKeys", 0);
    return kFlatSortMemory;
  }
  const int R = std::max(records_per_run, 1);
  const int runs = (n - 1) / R + 1;
  const int stride = s.key_stride;
  const int count = static_cast<int>(s.indexes.size());
  std::uint8_t* merge_keys = alloc_locked(
      kc, kMergeKeysId, static_cast<std::uint32_t>(runs) * static_cast<std::uint32_t>(stride), "mergeKeys");
  std::uint8_t* counts =
      merge_keys ? alloc_locked(kc, kMergeCountsId, static_cast<std::uint32_t>(runs) * 2, "mergeCounts")
                 : nullptr;
  std::uint8_t* recs =
      counts ? alloc_locked(kc, kMergeRecsId, static_cast<std::uint32_t>(runs) * 2, "mergeRecs") : nullptr;
  if (!recs) {
    free_ids(kc, {kMergeKeysId, kMergeCountsId, kMergeRecsId});
    return kFlatSortMemory;
  }
  auto fail = [&](int upto) {
    for (int r = 0; r <= upto && r < runs; ++r) free_ids(kc, {r, -(r + kRunRecsBase)});
    free_ids(kc, {kAllKeysId, kMergeKeysId, kMergeCountsId, kMergeRecsId});
    return kFlatSortMemory;
  };

  // Sorted runs.
  for (int r = 0; r < runs; ++r) {
    const int start = r * R;
    const int size = std::min(R, n - start);
    flat_progress("Rebuilding", dos::format("Rebuilding Index %d of %d - Pass %d of %d", s.index_position + 1,
                                            count, r + 1, runs));
    const std::uint32_t key_bytes = static_cast<std::uint32_t>(size) * static_cast<std::uint32_t>(stride);
    if (!alloc_locked(kc, r, key_bytes, "tempKeys")) return fail(r);
    if (!alloc_locked(kc, kAllKeysId, key_bytes, "allKeys")) return fail(r);
    if (!alloc_locked(kc, -(r + kRunRecsBase), static_cast<std::uint32_t>(size) * 2, "allRecs"))
      return fail(r);
    // Every allocation may have moved what is not locked; the three are.
    std::uint8_t* run_keys = dblib::fetch_chunk(kc, r);
    std::uint8_t* by_number = dblib::fetch_chunk(kc, kAllKeysId);
    std::uint8_t* run_recs = dblib::fetch_chunk(kc, -(r + kRunRecsBase));
    auto slice = values.begin() + start;
    std::sort(slice, slice + size);
    for (int j = 0; j < size; ++j)
      if (!read_key(s, slice[j], by_number + static_cast<std::size_t>(j) * stride)) return fail(r);
    std::vector<int> perm(static_cast<std::size_t>(size));
    std::iota(perm.begin(), perm.end(), 0);
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
      return compare_keys(s, by_number + static_cast<std::size_t>(a) * stride, slice[a],
                          by_number + static_cast<std::size_t>(b) * stride, slice[b]) < 0;
    });
    std::vector<std::uint16_t> sorted(static_cast<std::size_t>(size));
    for (int j = 0; j < size; ++j) {
      const int from = perm[static_cast<std::size_t>(j)];
      std::memcpy(run_keys + static_cast<std::size_t>(j) * stride,
                  by_number + static_cast<std::size_t>(from) * stride, static_cast<std::size_t>(stride));
      sorted[static_cast<std::size_t>(j)] = slice[from];
      array_put(run_recs, j, slice[from]);
    }
    std::copy(sorted.begin(), sorted.end(), slice);
    std::memcpy(merge_keys + static_cast<std::size_t>(r) * stride,
                run_keys + static_cast<std::size_t>(size - 1) * stride, static_cast<std::size_t>(stride));
    array_put(counts, r, static_cast<std::uint16_t>(size));
    array_put(recs, r, sorted.back());
    dblib::unlock_chunk(kc, r);
    dblib::unlock_chunk(kc, -(r + kRunRecsBase));
    dblib::unlock_chunk(kc, kAllKeysId);
    dblib::free_chunk(kc, kAllKeysId);
  }

  // The merge, from the largest key down.
  int previous = -1;
  for (int pos = n - 1; pos >= 0; --pos) {
    const int number = n - 1 - pos;
    if (number % 500 == 0)
      flat_progress("Rebuilding", dos::format("Merging Index %d of %d - %d of %d", s.index_position + 1,
                                              count, number + 1, n));
    int chosen = -1;
    for (int r = 0; r < runs; ++r) {
      if (array_get(counts, r) == 0) continue;
      if (chosen < 0 ||
          compare_keys(s, merge_keys + static_cast<std::size_t>(r) * stride, array_get(recs, r),
                       merge_keys + static_cast<std::size_t>(chosen) * stride, array_get(recs, chosen)) > 0)
        chosen = r;
    }
    if (chosen < 0) return fail(runs - 1);  // cannot happen: n records lie in the runs
    if (previous >= 0 && previous != chosen && array_get(counts, previous) > 0 &&
        2u * array_get(counts, previous) * static_cast<std::uint32_t>(stride) <=
            dblib::chunk_data_size(kc, previous)) {
      // The run given up keeps only what it has left. Shrinking moves the
      // chunk's other sub-chunks, so it waits until half the run is used.
      const std::uint32_t left = array_get(counts, previous);
      if (dblib::lock_chunk(kc, previous)) {
        dblib::resize_sub_chunk(kc, previous, left * static_cast<std::uint32_t>(stride));
        dblib::unlock_chunk(kc, previous);
      }
      if (dblib::lock_chunk(kc, -(previous + kRunRecsBase))) {
        dblib::resize_sub_chunk(kc, -(previous + kRunRecsBase), left * 2);
        dblib::unlock_chunk(kc, -(previous + kRunRecsBase));
      }
    }
    previous = chosen;
    values[static_cast<std::size_t>(pos)] = array_get(recs, chosen);
    const int left = array_get(counts, chosen) - 1;
    array_put(counts, chosen, static_cast<std::uint16_t>(left));
    if (left == 0) {
      free_ids(kc, {chosen, -(chosen + kRunRecsBase)});
      continue;
    }
    std::uint8_t* run_keys = dblib::lock_chunk(kc, chosen);
    std::uint8_t* run_recs = run_keys ? dblib::lock_chunk(kc, -(chosen + kRunRecsBase)) : nullptr;
    if (!run_recs) {
      if (run_keys) dblib::unlock_chunk(kc, chosen);
      dblib::log_line("Unable to allocate %d bytes for tempKeys", left * stride);
      return fail(runs - 1);
    }
    run_keys = dblib::fetch_chunk(kc, chosen);
    std::memcpy(merge_keys + static_cast<std::size_t>(chosen) * stride,
                run_keys + static_cast<std::size_t>(left - 1) * stride, static_cast<std::size_t>(stride));
    array_put(recs, chosen, array_get(run_recs, left - 1));
    dblib::unlock_chunk(kc, chosen);
    dblib::unlock_chunk(kc, -(chosen + kRunRecsBase));
  }
  free_ids(kc, {kMergeKeysId, kMergeCountsId, kMergeRecsId});
  return 0;
}

}  // namespace deltas
