// The sort of a flat class's record numbers by the key of one index: in
// memory over every slot's key, or by a merge of sorted runs.
#include "deltas/flat/index_sort.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "dblib/base/held.h"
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

namespace {

// What a sort by sorted runs works with: the records' keys are `stride`
// bytes in "KeyBuffer", which has `room` bytes free when the sort starts.
struct MergeSort {
  UnDeltaState& s;
  dblib::Chunk* kc;
  int stride;
  std::int32_t room;
  int n;      // records sorted
  int count;  // the class's indexes
};

int buffer_too_small(const MergeSort& m, const char* what, int keys) {
  dblib::log_line("KeyBuffer of %u bytes too small for %s: %d key(s) of %d bytes", m.s.key_block_size, what,
                  keys, m.stride);
  free_ids(m.kc, {kAllKeysId, kMergeKeysId, kMergeCountsId, kMergeRecsId});
  return kFlatSortMemory;
}

struct FreeKeyBuffer {
  void operator()(const std::pair<dblib::Chunk*, std::int32_t>& k) const { free_ids(k.first, {k.second}); }
};

// A locked sub-chunk of "KeyBuffer" (as try_alloc takes it), unlocked and
// freed once when the holder ends; empty when it did not fit.
class KeyBufferHold : public dblib::Held<std::pair<dblib::Chunk*, std::int32_t>, FreeKeyBuffer> {
 public:
  KeyBufferHold(dblib::Chunk* c, std::int32_t id, std::uint32_t bytes)
      : KeyBufferHold(c, id, try_alloc(c, id, bytes)) {}

 private:
  KeyBufferHold(dblib::Chunk* c, std::int32_t id, bool had)
      : Held({c, id}, had ? dblib::fetch_chunk(c, id) : nullptr, had) {}
};

std::uint32_t key_bytes(const MergeSort& m, int keys) {
  return static_cast<std::uint32_t>(keys) * static_cast<std::uint32_t>(m.stride);
}

// As many records per run as VKRIP asks and the buffer holds keys for; 0
// when not even one key fits.
int choose_run_size(const MergeSort& m, int records_per_run) {
  int run_size = std::min({std::max(records_per_run, 1), m.n, std::max<int>(m.room / m.stride, 1)});
  while (!try_alloc(m.kc, kAllKeysId, key_bytes(m, run_size))) {
    if (run_size == 1) return 0;
    run_size = std::max(run_size * 3 / 4, 1);
  }
  // Only a probe: each run takes its buffer anew.
  dblib::free_chunk(m.kc, kAllKeysId);
  return run_size;
}

// The run of `size` records at `slice`, sorted by key: its record numbers
// in their order, their keys read in that order, then sorted by key (ties
// as the record numbers stand).
int sort_run(const MergeSort& m, std::vector<std::uint16_t>::iterator slice, int size) {
  KeyBufferHold keys(m.kc, kAllKeysId, key_bytes(m, size));
  if (!keys) return buffer_too_small(m, "a sorted run", size);
  std::uint8_t* by_number = keys.get();
  std::sort(slice, slice + size);
  for (int j = 0; j < size; ++j)
    if (!read_key(m.s, slice[j], by_number + static_cast<std::size_t>(j) * m.stride)) return kFlatSortMemory;
  std::vector<int> perm(static_cast<std::size_t>(size));
  std::iota(perm.begin(), perm.end(), 0);
  std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
    return compare_keys(m.s, by_number + static_cast<std::size_t>(a) * m.stride, slice[a],
                        by_number + static_cast<std::size_t>(b) * m.stride, slice[b]) < 0;
  });
  std::vector<std::uint16_t> sorted(static_cast<std::size_t>(size));
  for (int j = 0; j < size; ++j)
    sorted[static_cast<std::size_t>(j)] = slice[perm[static_cast<std::size_t>(j)]];
  std::copy(sorted.begin(), sorted.end(), slice);
  return 0;
}

struct FreeMergeHeads {
  void operator()(dblib::Chunk* c) const { free_ids(c, {kMergeKeysId, kMergeCountsId, kMergeRecsId}); }
};

// The merge heads, taken by choose_fan_in: per run its last remaining key
// (-21), its count of records left (-22) and its last remaining record
// number (-23); freed once when the holder ends.
class MergeHeads : public dblib::Held<dblib::Chunk*, FreeMergeHeads> {
 public:
  explicit MergeHeads(dblib::Chunk* c)
      : Held(c, dblib::fetch_chunk(c, kMergeKeysId), true),
        counts_(dblib::fetch_chunk(c, kMergeCountsId)),
        recs_(dblib::fetch_chunk(c, kMergeRecsId)) {}

  std::uint8_t* key(const MergeSort& m, int run) const {
    return get() + static_cast<std::size_t>(run) * m.stride;
  }
  std::uint8_t* counts() const { return counts_; }
  std::uint8_t* recs() const { return recs_; }

 private:
  std::uint8_t* counts_;
  std::uint8_t* recs_;
};

// How many runs are merged at once: as many as the buffer holds heads for
// (more runs take further passes), the heads left allocated; 0 when not
// even two fit.
int choose_fan_in(const MergeSort& m, int runs) {
  int fan_in = std::min(runs, std::max<int>(m.room / (m.stride + 4), 2));
  for (;;) {
    const std::uint32_t k = static_cast<std::uint32_t>(fan_in);
    if (try_alloc(m.kc, kMergeKeysId, key_bytes(m, fan_in)) && try_alloc(m.kc, kMergeCountsId, k * 2) &&
        try_alloc(m.kc, kMergeRecsId, k * 2))
      return fan_in;
    free_ids(m.kc, {kMergeKeysId, kMergeCountsId, kMergeRecsId});
    if (fan_in == 2) return 0;
    fan_in = std::max(fan_in * 3 / 4, 2);
  }
}

// The runs [first, first + group) of `bounds` merged into their part of
// `out`, from the last position to the first, each time with the largest
// remaining key (on equal keys the lower-numbered run goes later). False
// when a key cannot be read.
bool merge_group(const MergeSort& m, const MergeHeads& heads, const std::vector<std::uint16_t>& values,
                 const std::vector<int>& bounds, int first, int group, std::vector<std::uint16_t>& out,
                 int& placed) {
  std::uint8_t* counts = heads.counts();
  std::uint8_t* recs = heads.recs();
  for (int r = 0; r < group; ++r) {
    const int from = bounds[static_cast<std::size_t>(first + r)],
              to = bounds[static_cast<std::size_t>(first + r + 1)];
    array_put(counts, r, static_cast<std::uint16_t>(to - from));
    array_put(recs, r, values[static_cast<std::size_t>(to - 1)]);
    if (!read_key(m.s, values[static_cast<std::size_t>(to - 1)], heads.key(m, r))) return false;
  }
  for (int pos = bounds[static_cast<std::size_t>(first + group)] - 1;
       pos >= bounds[static_cast<std::size_t>(first)]; --pos, ++placed) {
    if (placed % 500 == 0)
      flat_progress("Rebuilding", dos::format("Merging Index %d of %d - %d of %d", m.s.index_position + 1,
                                              m.count, placed + 1, m.n));
    int chosen = -1;
    for (int r = 0; r < group; ++r) {
      if (array_get(counts, r) == 0) continue;
      if (chosen < 0 || compare_keys(m.s, heads.key(m, r), array_get(recs, r), heads.key(m, chosen),
                                     array_get(recs, chosen)) > 0)
        chosen = r;
    }
    if (chosen < 0) return false;  // cannot happen: the group's records lie in its runs
    out[static_cast<std::size_t>(pos)] = array_get(recs, chosen);
    const int left = array_get(counts, chosen) - 1;
    array_put(counts, chosen, static_cast<std::uint16_t>(left));
    if (left == 0) continue;
    const std::uint16_t next =
        values[static_cast<std::size_t>(bounds[static_cast<std::size_t>(first + chosen)] + left - 1)];
    array_put(recs, chosen, next);
    if (!read_key(m.s, next, heads.key(m, chosen))) return false;
  }
  return true;
}

// The sorted runs of `run_size` records merged, `fan_in` at a time, pass
// after pass until one run is left.
int merge_runs(const MergeSort& m, std::vector<std::uint16_t>& values, int runs, int run_size, int fan_in) {
  const MergeHeads heads(m.kc);
  std::vector<int> bounds;  // where each run starts, then n
  for (int r = 0; r < runs; ++r) bounds.push_back(r * run_size);
  bounds.push_back(m.n);
  std::vector<std::uint16_t> out(values.size());
  while (bounds.size() > 2) {
    const int pass_runs = static_cast<int>(bounds.size()) - 1;
    std::vector<int> next_bounds;
    int placed = 0;
    for (int g = 0; g < pass_runs; g += fan_in) {
      const int group = std::min(fan_in, pass_runs - g);
      next_bounds.push_back(bounds[static_cast<std::size_t>(g)]);
      if (!merge_group(m, heads, values, bounds, g, group, out, placed)) return kFlatSortMemory;
    }
    next_bounds.push_back(m.n);
    values.swap(out);
    bounds.swap(next_bounds);
  }
  return 0;
}

}  // namespace

int MergeSortIndex(std::vector<std::uint16_t>& values, int records_per_run) {
  UnDeltaState& s = undelta_state();
  dblib::Chunk* kc = s.key_chunk;
  const int n = static_cast<int>(values.size());
  if (n == 0) return 0;
  const int stride = SortKeyBytes(s.entry);
  s.key_stride = stride;
  const MergeSort m{s,      kc,
                    stride, kc ? std::max<std::int32_t>(dblib::check_chunks(kc), 0) : 0,
                    n,      static_cast<int>(s.indexes.size())};
  if (!kc) return buffer_too_small(m, "a sorted run", 1);

  // Sorted runs; their record numbers stay in `values`, their keys are read
  // again from deltas.zzz when the merge comes to them.
  const int run_size = choose_run_size(m, records_per_run);
  if (run_size == 0) return buffer_too_small(m, "a sorted run", 1);
  const int runs = (n - 1) / run_size + 1;
  for (int r = 0; r < runs; ++r) {
    const int start = r * run_size;
    flat_progress("Rebuilding", dos::format("Rebuilding Index %d of %d - Pass %d of %d", s.index_position + 1,
                                            m.count, r + 1, runs));
    if (int status = sort_run(m, values.begin() + start, std::min(run_size, n - start))) return status;
  }
  if (runs == 1) return 0;

  const int fan_in = choose_fan_in(m, runs);
  if (fan_in == 0) return buffer_too_small(m, "the merge", 2);
  return merge_runs(m, values, runs, run_size, fan_in);
}

}  // namespace deltas
