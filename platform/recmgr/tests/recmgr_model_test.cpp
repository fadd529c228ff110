// Randomised differential test: every get operation of the record manager
// against a simple in-memory model that orders keys by comparing segment
// values (whole string bytes, through the collating table where asked,
// signed integers, IEEE floats), with inserts, updates, deletes and reopens
// in between, and walks (runs of Get Next or Get Previous, which go on from
// a kept statement) with writes between their steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/ascii.h"
#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/tests/recmgr_test_util.h"
#include "testsupport/scratch_dir.h"

namespace {

using recmgr_test::kAcs;
using recmgr_test::kDup;
using recmgr_test::kExt;
using recmgr_test::kMod;
using recmgr_test::Seg;

// Random steps go to a real file through a Client and to Model, a plain list searched from end to
// end, and both must agree on status, data and position after a step. The model runs the same
// rules as the file: key values order records, a sequence number orders duplicates, and a copy of
// the current record anchors Get Next and Get Previous. run_model draws the steps from a seeded
// generator, so a failing seed and step can be run again. Model and file must see the same
// operations in the same order, since positions are compared as numbers.
constexpr int kRecordLength = 32;

// key 0: int32 at 1, unique
// key 1: 6 characters at 5, collated, duplicates
// key 2: int16 at 11 + float at 13, duplicates
// key 3: double at 17, duplicates
// key 4: int8 at 25 + 2 characters at 26 (not collated), unique
const std::vector<std::vector<Seg>> kKeys = {
    {{1, 4, kExt | kMod, recmgr::kTypeInteger}},
    {{5, 6, kExt | kMod | kDup | kAcs, recmgr::kTypeString}},
    {{11, 2, kExt | kMod | kDup, recmgr::kTypeInteger}, {13, 4, kExt | kMod | kDup, recmgr::kTypeFloat}},
    {{17, 8, kExt | kMod | kDup, recmgr::kTypeFloat}},
    {{25, 1, kExt | kMod, recmgr::kTypeInteger}, {26, 2, kExt | kMod, recmgr::kTypeString}},
};

// Sums the segments, so key 2 gives 2 + 4 = 6 bytes. It tells how much of the client's key buffer
// belongs to the key just read.
int key_length(int k) {
  int n = 0;
  for (const Seg& s : kKeys[static_cast<std::size_t>(k)]) n += s.length;
  return n;
}

// The first segment's flag speaks for the whole key, so a key in kKeys must carry kDup on all its
// segments or on none.
bool dup_key(int k) { return kKeys[static_cast<std::size_t>(k)][0].flags & kDup; }

// Builds the value from the highest byte down, as the lowest byte is stored first. The single byte
// 0xFE has its top bit set, so the bits above it are filled with ones and the result is -2.
std::int64_t load_signed(const unsigned char* p, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  // The test for n < 8 comes first because shifting a 64-bit value by 64 is undefined.
  if (n < 8 && (v >> (8 * n - 1)) & 1) v |= ~std::uint64_t{0} << (8 * n);
  return static_cast<std::int64_t>(v);
}

// Must order letters as the file's collating table does, or key 1 would sort differently on the
// two sides.
int fold(unsigned char c) { return dos::ascii_upper(c); }

// -1, 0, 1: the key values of two keys laid out segment after segment.
int compare_keys(int k, const unsigned char* a, const unsigned char* b) {
  for (const Seg& s : kKeys[static_cast<std::size_t>(k)]) {
    int c = 0;
    if (s.type == recmgr::kTypeString) {
      // No byte ends the string: zero bytes count like others, so a, 0, b sorts after a, 0, 0. The
      // first difference decides.
      for (int i = 0; i < s.length && c == 0; ++i) {
        int x = (s.flags & kAcs) ? fold(a[i]) : a[i], y = (s.flags & kAcs) ? fold(b[i]) : b[i];
        c = x < y ? -1 : x > y ? 1 : 0;
      }
    } else if (s.type == recmgr::kTypeInteger) {
      std::int64_t x = load_signed(a, s.length), y = load_signed(b, s.length);
      c = x < y ? -1 : x > y ? 1 : 0;
    } else {
      double x, y;
      // The floats are copied out because a segment may start at an address not aligned for them.
      // Compared as numbers, -0.0 and 0.0 are equal, so records with these values are duplicates
      // although their bytes differ.
      if (s.length == 4) {
        float fx, fy;
        std::memcpy(&fx, a, 4);
        std::memcpy(&fy, b, 4);
        x = fx, y = fy;
      } else {
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
      }
      c = x < y ? -1 : x > y ? 1 : 0;
    }
    // A later segment counts only when the earlier ones are equal: in key 2 the float decides only
    // between records of the same int16.
    if (c) return c;
    a += s.length;
    b += s.length;
  }
  return 0;
}

// Segment positions count from 1, so key 2 takes 2 bytes at offset 10 and 4 at offset 12. The
// pieces are joined without gaps, the layout compare_keys steps through.
std::string key_of(int k, const std::string& rec) {
  std::string out;
  for (const Seg& s : kKeys[static_cast<std::size_t>(k)]) out += rec.substr(s.position - 1u, s.length);
  return out;
}

int compare_key(int k, const std::string& a, const std::string& b) {
  return compare_keys(k, reinterpret_cast<const unsigned char*>(a.data()),
                      reinterpret_cast<const unsigned char*>(b.data()));
}

struct ModelRecord {
  std::uint32_t position;
  std::string data;
  // One number per key, giving the record's place among equal values of that key; it stays 0 for
  // unique keys.
  std::vector<std::int64_t> seq;
};

struct Model {
  std::vector<ModelRecord> records;
  // Supplies both record positions and duplicate numbers, and never goes back, so the position of
  // a deleted record is not given out again.
  std::int64_t counter = 1;
  // A copy, not a pointer into records: it must outlast the growth of the vector and the deletion
  // of the record itself.
  std::optional<ModelRecord> current;
  bool current_deleted = false;

  // Order of key k: key value, then duplicate order.
  int order(int k, const ModelRecord& a, const ModelRecord& b) const {
    int c = compare_key(k, key_of(k, a.data), key_of(k, b.data));
    // A unique key needs no tie-break, since collides keeps equal values out of the list.
    if (c || !dup_key(k)) return c;
    return a.seq[static_cast<std::size_t>(k)] < b.seq[static_cast<std::size_t>(k)]   ? -1
           : a.seq[static_cast<std::size_t>(k)] > b.seq[static_cast<std::size_t>(k)] ? 1
                                                                                     : 0;
  }
  // Looks at the unique keys only. An update passes its own position as the exception, or a record
  // that keeps its id would collide with itself.
  bool collides(const std::string& rec, std::optional<std::uint32_t> except) const {
    for (int k = 0; k < static_cast<int>(kKeys.size()); ++k) {
      if (dup_key(k)) continue;
      for (const ModelRecord& r : records)
        if ((!except || r.position != *except) && compare_key(k, key_of(k, r.data), key_of(k, rec)) == 0)
          return true;
    }
    return false;
  }
  std::int16_t insert(const std::string& rec) {
    // A refused insert returns before the counter moves and leaves the current record as it was,
    // so the next good insert gets the position this one would have had.
    if (collides(rec, std::nullopt)) return recmgr::kStatusDuplicateKey;
    std::int64_t s = counter++;
    ModelRecord r{static_cast<std::uint32_t>(s), rec, std::vector<std::int64_t>(kKeys.size(), 0)};
    for (std::size_t k = 0; k < kKeys.size(); ++k)
      if (dup_key(static_cast<int>(k))) r.seq[k] = s;
    records.push_back(r);
    current = r;
    current_deleted = false;
    return 0;
  }
  ModelRecord* find(std::uint32_t pos) {
    for (ModelRecord& r : records)
      if (r.position == pos) return &r;
    return nullptr;
  }
  std::int16_t update(const std::string& rec) {
    if (!current || current_deleted) return recmgr::kStatusInvalidPositioning;
    // Cannot be null here: the current record leaves the list only through remove, which sets
    // current_deleted.
    ModelRecord* r = find(current->position);
    // Checked before anything changes, so a refused update alters neither data nor duplicate
    // order.
    if (collides(rec, r->position)) return recmgr::kStatusDuplicateKey;
    bool used = false;
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
      int ki = static_cast<int>(k);
      // A record moves behind its duplicates only when the key's value changes. Turning a into A
      // in key 1 is no change, and the record keeps its place.
      if (dup_key(ki) && compare_key(ki, key_of(ki, r->data), key_of(ki, rec)) != 0) {
        r->seq[k] = counter;
        used = true;
      }
    }
    // All keys changed by one update share one number. With records at positions 1 and 2, an
    // update that changes a duplicate key uses 3, and the next insert gets position 4.
    if (used) ++counter;
    r->data = rec;
    current = *r;
    return 0;
  }
  std::int16_t remove() {
    if (!current || current_deleted) return recmgr::kStatusInvalidPositioning;
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const ModelRecord& r) { return r.position == current->position; }),
                  records.end());
    // The copy in current stays, so Get Next and Get Previous go on from where the deleted record
    // stood, while update and a second delete are refused.
    current_deleted = true;
    return 0;
  }
  // The first (or last) record of key k's order that passes the test.
  template <class Pred>
  std::optional<ModelRecord> pick(int k, bool last, Pred pass) const {
    std::optional<ModelRecord> best;
    for (const ModelRecord& r : records) {
      if (!pass(r)) continue;
      // Ties cannot arise, as order tells stored records apart on every key. Among duplicates the
      // first is therefore the one with the lowest number, the last the one with the highest.
      if (!best || (last ? order(k, r, *best) > 0 : order(k, r, *best) < 0)) best = r;
    }
    return best;
  }
  std::int16_t get(std::uint16_t op, int k, const std::string& key, std::uint32_t direct, ModelRecord* out) {
    std::optional<ModelRecord> hit;
    // Runs only for the operations that search by key, so a walk may pass an empty key.
    auto cmp = [&](const ModelRecord& r) { return compare_key(k, key_of(k, r.data), key); };
    switch (op) {
      case recmgr::kOpGetEqual:
        hit = pick(k, false, [&](const ModelRecord& r) { return cmp(r) == 0; });
        break;
      case recmgr::kOpGetGreater:
        hit = pick(k, false, [&](const ModelRecord& r) { return cmp(r) > 0; });
        break;
      case recmgr::kOpGetGreaterOrEqual:
        hit = pick(k, false, [&](const ModelRecord& r) { return cmp(r) >= 0; });
        break;
      case recmgr::kOpGetLess: hit = pick(k, true, [&](const ModelRecord& r) { return cmp(r) < 0; }); break;
      case recmgr::kOpGetLessOrEqual:
        hit = pick(k, true, [&](const ModelRecord& r) { return cmp(r) <= 0; });
        break;
      case recmgr::kOpGetFirst: hit = pick(k, false, [](const ModelRecord&) { return true; }); break;
      case recmgr::kOpGetLast: hit = pick(k, true, [](const ModelRecord&) { return true; }); break;
      case recmgr::kOpGetNext:
      case recmgr::kOpGetPrevious: {
        if (!current) return recmgr::kStatusInvalidPositioning;
        bool next = op == recmgr::kOpGetNext;
        ModelRecord from = *current;
        // Comparing by order, not by key value alone, steps through duplicates one at a time and
        // leaves out the starting record itself. Key k need not be the key the record was found
        // by.
        hit = pick(k, !next, [&](const ModelRecord& r) {
          return next ? order(k, r, from) > 0 : order(k, r, from) < 0;
        });
        break;
      }
      case recmgr::kOpGetDirect: {
        ModelRecord* r = find(direct);
        if (!r) return recmgr::kStatusInvalidRecordPosition;
        hit = *r;
        break;
      }
    }
    // A miss leaves current and out untouched: after Get Next runs off the end, Get Previous
    // starts from the last record read.
    if (!hit) return op == recmgr::kOpGetEqual ? recmgr::kStatusKeyNotFound : recmgr::kStatusEndOfFile;
    *out = *hit;
    current = *hit;
    current_deleted = false;
    return 0;
  }
};

// Draws from small sets of values so that collisions and duplicates are frequent. Key 4 has only 5
// * 3 * 2 = 30 values and is unique, so the file never holds more than 30 records.
std::string random_record(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string r(kRecordLength, '\0');
  std::int32_t id = pick(60) - 30;
  std::memcpy(&r[0], &id, 4);
  const char letters[] = {'a', 'A', 'b', 'B', '\0', 'z'};
  int len = pick(4);
  for (int i = 0; i < len; ++i) r[4 + static_cast<std::size_t>(i)] = letters[pick(6)];
  std::int16_t group = static_cast<std::int16_t>(pick(5) - 2);
  std::memcpy(&r[10], &group, 2);
  const float floats[] = {-1e10f, -2.5f, -0.0f, 0.0f, 1.0f, 3.25f, 1e-20f};
  std::memcpy(&r[12], &floats[pick(7)], 4);
  const double doubles[] = {-1e300, -7.0, 0.0, 0.5, 2.0, 1e300};
  std::memcpy(&r[16], &doubles[pick(6)], 8);
  r[24] = static_cast<char>(pick(5) - 2);
  r[25] = "xyX"[pick(3)];
  r[26] = "pq"[pick(2)];
  // Lets records with equal keys still differ, so a read that returns the wrong duplicate can show
  // up in the data.
  r[27] = static_cast<char>(pick(256));  // outside every key
  return r;
}

// grouped: the writes gathered in transactions, committed now and then.
void run_model(unsigned seed, int steps, bool grouped) {
  recmgr::set_present(true);
  recmgr::set_write_grouping(grouped);
  testsupport::ScratchDir dir;
  recmgr_test::FileLayout def;
  def.record_length = kRecordLength;
  def.keys = kKeys;
  recmgr_test::Client c;
  const std::string path = dir.file("model.btr");
  ASSERT_EQ(c.create(path, def), 0);
  ASSERT_EQ(c.open(path), 0);
  recmgr_test::Client other;  // writes into the file while c walks
  ASSERT_EQ(other.open(path), 0);
  Model m;
  std::mt19937 rng(seed);
  std::vector<std::uint32_t> seen;  // positions ever handed out, for Get Direct
  const std::uint16_t ops[] = {
      recmgr::kOpGetEqual,          recmgr::kOpGetNext,  recmgr::kOpGetPrevious,    recmgr::kOpGetGreater,
      recmgr::kOpGetGreaterOrEqual, recmgr::kOpGetLess,  recmgr::kOpGetLessOrEqual, recmgr::kOpGetFirst,
      recmgr::kOpGetLast,           recmgr::kOpGetDirect};
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
    unsigned what = rng() % 100;
    // The bounds are shares of 100: 25 inserts, 10 updates, 7 deletes, 2 reopens. The 3 for
    // commits fall to the walks when writes are not grouped; the last 43 are single reads.
    if (what < 25) {
      std::string r = random_record(rng);
      std::int16_t want = m.insert(r);
      ASSERT_EQ(c.insert(&r), want);
      if (want == 0) {
        ASSERT_EQ(c.position(), m.current->position);
        seen.push_back(c.position());
      }
    } else if (what < 35) {
      std::string r = random_record(rng);
      ASSERT_EQ(c.update(r), m.update(r));
    } else if (what < 42) {
      ASSERT_EQ(c.remove(), m.remove());
    } else if (what < 44) {
      ASSERT_EQ(c.close(), 0);
      ASSERT_EQ(c.open(path), 0);
      // Opening again gives a position block without a current record. The stored records and the
      // counter carry on.
      m.current.reset();
    } else if (what < 47 && grouped) {
      ASSERT_EQ(recmgr::commit_writes(), 0);
    } else if (what < 57) {
      // A walk on one key, one way, with writes between its steps: the
      // client's own (an update or delete of the record it stands on) and
      // another position block's inserts into the same file.
      const std::uint16_t op = rng() % 2 ? recmgr::kOpGetNext : recmgr::kOpGetPrevious;
      const int k = static_cast<int>(rng() % kKeys.size());
      const int steps_of_walk = 1 + static_cast<int>(rng() % 30);
      for (int w = 0; w < steps_of_walk; ++w) {
        SCOPED_TRACE("walk step " + std::to_string(w));
        const unsigned between = rng() % 100;
        if (between < 8) {
          std::string r = random_record(rng);
          ASSERT_EQ(c.update(r), m.update(r));
        } else if (between < 12) {
          ASSERT_EQ(c.remove(), m.remove());
        } else if (between < 24) {
          std::string r = random_record(rng);
          // The model has one current record, that of c. An insert through other must not move it,
          // so it is saved before the model's insert and put back after.
          const std::optional<ModelRecord> mine = m.current;
          const bool mine_deleted = m.current_deleted;
          const std::int16_t want = m.insert(r);
          m.current = mine;
          m.current_deleted = mine_deleted;
          ASSERT_EQ(other.insert(&r), want);
          if (want == 0) seen.push_back(other.position());
        }
        ModelRecord want;
        const std::int16_t want_status = m.get(op, k, {}, 0, &want);
        std::string got;
        ASSERT_EQ(c.get(op, k, &got), want_status) << "op " << op << " key " << k;
        // A walk ends at the first status other than 0, be it the end of the file or the lack of a
        // current record.
        if (want_status != 0) break;
        ASSERT_EQ(got, want.data) << "op " << op << " key " << k;
        ASSERT_EQ(c.position(), want.position);
      }
    } else {
      std::uint16_t op = ops[rng() % 10];
      int k = static_cast<int>(rng() % kKeys.size());
      // Half of the keys are those of stored records, the rest random.
      std::string key = (!m.records.empty() && rng() % 2)
                            ? key_of(k, m.records[rng() % m.records.size()].data)
                            : key_of(k, random_record(rng));
      // 999999 lies beyond any position the run can reach. Positions in seen may belong to records
      // deleted since, which must be reported as invalid too.
      std::uint32_t direct = seen.empty() || rng() % 8 == 0 ? 999999 : seen[rng() % seen.size()];
      ModelRecord want;
      std::int16_t want_status = m.get(op, k, key, direct, &want);
      std::string got;
      std::int16_t got_status =
          op == recmgr::kOpGetDirect ? c.get_direct(direct, k, &got) : c.get(op, k, key, &got);
      ASSERT_EQ(got_status, want_status) << "op " << op << " key " << k;
      if (want_status == 0) {
        ASSERT_EQ(got, want.data) << "op " << op << " key " << k;
        ASSERT_EQ(c.position(), want.position);
        // A read also leaves the found record's key in the client's buffer, in the record's own
        // bytes: a search for a that finds A must give back A.
        ASSERT_EQ(std::string(reinterpret_cast<char*>(c.key), static_cast<std::size_t>(key_length(k))),
                  key_of(k, want.data));
      }
    }
  }
  c.close();
  other.close();
  recmgr::set_write_grouping(false);
}

TEST(RecmgrModel, RandomOperationsMatchTheModel) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    const bool grouped = seed > 4;
    SCOPED_TRACE(grouped ? "grouped writes" : "one transaction per write");
    run_model(seed, 1500, grouped);
    // A failed ASSERT leaves only run_model, before it turns grouping off. It is turned off here
    // so that the setting does not reach later tests.
    if (HasFatalFailure()) {
      recmgr::set_write_grouping(false);
      return;
    }
  }
}

}  // namespace
