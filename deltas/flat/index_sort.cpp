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

void free_ids(dblib::Chunk* c, std::initializer_list<std::int32_t> ids) {
  if (!c) return;
  for (std::int32_t id : ids) {
    if (!dblib::find_sub_chunk(c, id)) continue;
    while (dblib::chunk_lock_count(c, id) > 0) dblib::unlock_chunk(c, id);
    dblib::free_chunk(c, id);
  }
}

// A locked sub-chunk of "KeyBuffer", or false without a word when it does
// not fit (the caller asks again for less).
bool try_alloc(dblib::Chunk* c, std::int32_t id, std::uint32_t bytes) {
  dblib::LibrarySettings& lib = dblib::library_settings();
  const std::int16_t saved = lib.quiet_alloc;
  lib.quiet_alloc = 1;
  const bool ok = dblib::alloc_chunk_units(c, id, bytes) != nullptr && dblib::lock_chunk(c, id) != nullptr;
  lib.quiet_alloc = saved;
  if (!ok && dblib::find_sub_chunk(c, id)) dblib::free_chunk(c, id);
  return ok;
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
  const int stride = SortKeyBytes(s.entry);
  s.key_stride = stride;
  const int count = static_cast<int>(s.indexes.size());
  const std::int32_t room = kc ? std::max<std::int32_t>(dblib::check_chunks(kc), 0) : 0;
  auto too_small = [&](const char* what, int keys) {
    dblib::log_line("KeyBuffer of %u bytes too small for %s: %d key(s) of %d bytes", s.key_block_size, what,
                    keys, stride);
    free_ids(kc, {kAllKeysId, kMergeKeysId, kMergeCountsId, kMergeRecsId});
    return kFlatSortMemory;
  };
  if (!kc) return too_small("a sorted run", 1);

  // Sorted runs of as many records as VKRIP asks and the buffer holds keys
  // for. Their record numbers stay in `values`; their keys are read again
  // from deltas.zzz when the merge comes to them.
  int run_size = std::min({std::max(records_per_run, 1), n, std::max<int>(room / stride, 1)});
  while (
      !try_alloc(kc, kAllKeysId, static_cast<std::uint32_t>(run_size) * static_cast<std::uint32_t>(stride))) {
    if (run_size == 1) return too_small("a sorted run", 1);
    run_size = std::max(run_size * 3 / 4, 1);
  }
  dblib::free_chunk(kc, kAllKeysId);
  const int runs = (n - 1) / run_size + 1;
  for (int r = 0; r < runs; ++r) {
    const int start = r * run_size;
    const int size = std::min(run_size, n - start);
    flat_progress("Rebuilding", dos::format("Rebuilding Index %d of %d - Pass %d of %d", s.index_position + 1,
                                            count, r + 1, runs));
    if (!try_alloc(kc, kAllKeysId, static_cast<std::uint32_t>(size) * static_cast<std::uint32_t>(stride)))
      return too_small("a sorted run", size);
    std::uint8_t* by_number = dblib::fetch_chunk(kc, kAllKeysId);
    // The run in record-number order, its keys read in that order, then
    // sorted by key (ties as the record numbers stand).
    auto slice = values.begin() + start;
    std::sort(slice, slice + size);
    for (int j = 0; j < size; ++j)
      if (!read_key(s, slice[j], by_number + static_cast<std::size_t>(j) * stride)) {
        dblib::unlock_chunk(kc, kAllKeysId);
        free_ids(kc, {kAllKeysId});
        return kFlatSortMemory;
      }
    std::vector<int> perm(static_cast<std::size_t>(size));
    std::iota(perm.begin(), perm.end(), 0);
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
      return compare_keys(s, by_number + static_cast<std::size_t>(a) * stride, slice[a],
                          by_number + static_cast<std::size_t>(b) * stride, slice[b]) < 0;
    });
    std::vector<std::uint16_t> sorted(static_cast<std::size_t>(size));
    for (int j = 0; j < size; ++j)
      sorted[static_cast<std::size_t>(j)] = slice[perm[static_cast<std::size_t>(j)]];
    std::copy(sorted.begin(), sorted.end(), slice);
    dblib::unlock_chunk(kc, kAllKeysId);
    dblib::free_chunk(kc, kAllKeysId);
  }
  if (runs == 1) return 0;

  // The merge heads: per run its last remaining key (-21), its count of
  // records left (-22) and its last remaining record number (-23), for as
  // many runs at once as the buffer holds; more runs take further passes.
  int fan_in = std::min(runs, std::max<int>(room / (stride + 4), 2));
  for (;;) {
    const std::uint32_t k = static_cast<std::uint32_t>(fan_in);
    if (try_alloc(kc, kMergeKeysId, k * static_cast<std::uint32_t>(stride)) &&
        try_alloc(kc, kMergeCountsId, k * 2) && try_alloc(kc, kMergeRecsId, k * 2))
      break;
    free_ids(kc, {kMergeKeysId, kMergeCountsId, kMergeRecsId});
    if (fan_in == 2) return too_small("the merge", 2);
    fan_in = std::max(fan_in * 3 / 4, 2);
  }
  std::uint8_t* merge_keys = dblib::fetch_chunk(kc, kMergeKeysId);
  std::uint8_t* counts = dblib::fetch_chunk(kc, kMergeCountsId);
  std::uint8_t* recs = dblib::fetch_chunk(kc, kMergeRecsId);
  auto fail = [&] {
    free_ids(kc, {kMergeKeysId, kMergeCountsId, kMergeRecsId});
    return kFlatSortMemory;
  };

  std::vector<int> bounds;  // where each run starts, then n
  for (int r = 0; r < runs; ++r) bounds.push_back(r * run_size);
  bounds.push_back(n);
  std::vector<std::uint16_t> out(values.size());
  while (bounds.size() > 2) {
    const int pass_runs = static_cast<int>(bounds.size()) - 1;
    std::vector<int> next_bounds;
    int placed = 0;
    for (int g = 0; g < pass_runs; g += fan_in) {
      const int group = std::min(fan_in, pass_runs - g);
      next_bounds.push_back(bounds[static_cast<std::size_t>(g)]);
      // A group's runs fill its part of `out` from the last position to the
      // first, each time with the largest remaining key (on equal keys the
      // lower-numbered run goes later).
      for (int r = 0; r < group; ++r) {
        const int from = bounds[static_cast<std::size_t>(g + r)],
                  to = bounds[static_cast<std::size_t>(g + r + 1)];
        array_put(counts, r, static_cast<std::uint16_t>(to - from));
        array_put(recs, r, values[static_cast<std::size_t>(to - 1)]);
        if (!read_key(s, values[static_cast<std::size_t>(to - 1)],
                      merge_keys + static_cast<std::size_t>(r) * stride))
          return fail();
      }
      for (int pos = bounds[static_cast<std::size_t>(g + group)] - 1;
           pos >= bounds[static_cast<std::size_t>(g)]; --pos, ++placed) {
        if (placed % 500 == 0)
          flat_progress("Rebuilding", dos::format("Merging Index %d of %d - %d of %d", s.index_position + 1,
                                                  count, placed + 1, n));
        int chosen = -1;
        for (int r = 0; r < group; ++r) {
          if (array_get(counts, r) == 0) continue;
          if (chosen < 0 ||
              compare_keys(s, merge_keys + static_cast<std::size_t>(r) * stride, array_get(recs, r),
                           merge_keys + static_cast<std::size_t>(chosen) * stride,
                           array_get(recs, chosen)) > 0)
            chosen = r;
        }
        if (chosen < 0) return fail();  // cannot happen: the group's records lie in its runs
        out[static_cast<std::size_t>(pos)] = array_get(recs, chosen);
        const int left = array_get(counts, chosen) - 1;
        array_put(counts, chosen, static_cast<std::uint16_t>(left));
        if (left == 0) continue;
        const std::uint16_t next =
            values[static_cast<std::size_t>(bounds[static_cast<std::size_t>(g + chosen)] + left - 1)];
        array_put(recs, chosen, next);
        if (!read_key(s, next, merge_keys + static_cast<std::size_t>(chosen) * stride)) return fail();
      }
    }
    next_bounds.push_back(n);
    values.swap(out);
    bounds.swap(next_bounds);
  }
  free_ids(kc, {kMergeKeysId, kMergeCountsId, kMergeRecsId});
  return 0;
}

}  // namespace deltas
