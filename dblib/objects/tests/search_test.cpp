#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dblib/base/profile.h"
#include "dblib/flat/flat_check.h"
#include "dblib/flat/flat_file.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/search.h"
#include "dblib/pool/chunk.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/key_compare.h"
#include "dblib/schema/schema_cache.h"
#include "testsupport/flat_writer.h"
#include "testsupport/objects_test_support.h"

namespace dblib {
namespace {

constexpr std::int16_t kCd = 3105;  // bank chars(10) at 0, type i16 at 10, rate f32 at 12
constexpr std::uint16_t kCdLength = 56;
// These subtypes pick the storage: only kFlat is listed as a flat class, so searches under
// kRecordManager go to the record manager.
constexpr std::int16_t kRecordManager = 0;
constexpr std::int16_t kFlat = 1;

struct Cd {
  const char* bank;
  int type;
};
// Index 1 (bank, type) orders them as listed.
const Cd kRecords[] = {{"ALPHA", 1}, {"BRAVO", 2}, {"CHARLIE", 1}, {"DELTA", 3}, {"ECHO", 2}};

std::string stored_cd(const Cd& cd) {
  std::string s(kCdLength + 4, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(s.data());
  le::put_i16(p, kCd);
  std::memcpy(p + 4, cd.bank, std::strlen(cd.bank));
  le::put_i16(p + 14, static_cast<std::int16_t>(cd.type));
  float rate = static_cast<float>(cd.type) * 1.5f;
  std::memcpy(p + 16, &rate, 4);
  return s;
}

// The same records in the record manager (subtype 0) or in a flat file
// (subtype 1), slots in another order than the keys and one slot free.
class SearchTest : public objtest::ObjectsTest, public ::testing::WithParamInterface<std::int16_t> {
 protected:
  void SetUp() override {
    objtest::ObjectsTest::SetUp();
    subtype = GetParam();
    if (subtype == kFlat) {
      // 2 means newly listed, so the class was not left in the list by an earlier test.
      ASSERT_EQ(AddFlatClass(kCd, kFlat), 2);
      // Slot 0 is DELTA, slot 1 is free, then come ALPHA, ECHO, CHARLIE and BRAVO. A search that
      // followed the slots instead of the index would give DELTA first.
      std::vector<flattest::Slot> slots = {stored_cd(kRecords[3]), std::nullopt,
                                           stored_cd(kRecords[0]), stored_cd(kRecords[4]),
                                           stored_cd(kRecords[2]), stored_cd(kRecords[1])};
      std::vector<IndexEntry> indexes = flattest::class_indexes(kCd);
      ASSERT_EQ(indexes.size(), 2u);
      std::string file = flattest::build_flat_file(kCdLength, indexes, slots);
      // The file is checked against the order of its indexes before use, so a wrong answer later
      // points to the search and not to the file.
      ASSERT_EQ(check_flat_file(file, flat_index_order(indexes, kCdLength)), "");
      scratch.write("cdrate.dat", file);
    } else {
      for (const Cd& cd : kRecords) {
        ObjectNumber n = DMNewObject(kCd);
        // The new object already carries its class prefix, so only the 56 record bytes behind the
        // first 4 are copied in.
        fill(n, [&](std::uint8_t* p) { std::memcpy(p, stored_cd(cd).data() + 4, kCdLength); });
        ASSERT_EQ(DMWrite(n), n);
        DMRelease(n);
      }
    }
    // Starts the tests with no reports, since several of them require that none were made.
    errors.clear();
  }

  // The object to start from and the object to fill are both -1 by default: the search starts from
  // no object and makes a new one for the result.
  ObjectNumber search(int type, SearchArgs args = {}, ObjectNumber from = -1, ObjectNumber into = -1,
                      std::int16_t index = 1) {
    return DMSearch(subtype, kCd, index, type, from, into, args);
  }
  // The bank of a found object, released afterwards; "-" for none.
  std::string bank(ObjectNumber n) {
    if (n < 0) return "-";
    // The text is copied out before the release, after which the instance can no longer be read.
    std::string b = text_at(n, 0, 10);
    DMRelease(n);
    return b;
  }
  static SearchArgs key(const char* bank, int type) {
    return SearchArgs{{KeyArg(bank), KeyArg(type)}, -1, nullptr};
  }

  std::int16_t subtype = 0;
};

TEST_P(SearchTest, EachKeySearchGivesTheRecordItsOrderImplies) {
  struct Case {
    int type;
    const char* bank;
    int cd_type;
    const char* expected;
  };
  const Case cases[] = {
      {kSearchEqual, "CHARLIE", 1, "CHARLIE"},
      {kSearchEqual, "charlie", 1, "CHARLIE"},
      {kSearchEqual, "CHARLIE", 2, "-"},
      {kSearchGreater, "CHARLIE", 1, "DELTA"},
      {kSearchGreater, "ECHO", 2, "-"},
      {kSearchGreater, "BZ", 0, "CHARLIE"},
      {kSearchGreaterOrEqual, "CHARLIE", 1, "CHARLIE"},
      {kSearchGreaterOrEqual, "CA", 0, "CHARLIE"},
      {kSearchGreaterOrEqual, "F", 0, "-"},
      {kSearchLess, "CHARLIE", 1, "BRAVO"},
      {kSearchLess, "ALPHA", 1, "-"},
      {kSearchLess, "Z", 0, "ECHO"},
      {kSearchLessOrEqual, "CHARLIE", 1, "CHARLIE"},
      {kSearchLessOrEqual, "CA", 0, "BRAVO"},
      {kSearchLessOrEqual, "A", 0, "-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bank(search(c.type, key(c.bank, c.cd_type))), c.expected)
        << c.type << " " << c.bank << " " << c.cd_type;
  }
  EXPECT_EQ(bank(search(kSearchFirst)), "ALPHA");
  EXPECT_EQ(bank(search(kSearchLast)), "ECHO");
  // A ready-made key buffer.
  std::uint8_t ready[80] = {};
  std::memcpy(ready, "DELTA", 5);
  le::put_i16(ready + 10, 3);
  EXPECT_EQ(bank(DMFindByKeySub(subtype, kCd, ready)), "DELTA");
  EXPECT_TRUE(errors.empty());
}

TEST_P(SearchTest, DirectSearchesTakeTheStoredPosition) {
  ObjectNumber delta = search(kSearchEqual, key("DELTA", 3));
  ASSERT_GE(delta, 0);
  // The position is read before the release and is all the direct search needs, so the record can
  // be fetched again without the object or its key.
  std::int32_t position = GetObjectPosition(delta);
  if (subtype == kFlat) {
    EXPECT_EQ(position, 0);  // its slot
  }
  EXPECT_EQ(GetObjectSubtype(delta), subtype);
  DMRelease(delta);
  SearchArgs at;
  at.position = position;
  EXPECT_EQ(bank(search(kSearchDirect, at)), "DELTA");
  if (subtype == kFlat) {
    // There are six slots, 0 to 5, so 6 is the first number past the end, and slot 1 is the free
    // one.
    for (std::int32_t bad : {1, 6, -1, 999}) {  // a free slot and numbers outside
      at.position = bad;
      EXPECT_EQ(search(kSearchDirect, at), -1) << bad;
    }
  }
}

TEST_P(SearchTest, NextAndPreviousWalkTheIndex) {
  std::vector<std::string> forward;
  for (ObjectNumber n = search(kSearchFirst); n >= 0;) {
    forward.push_back(text_at(n, 0, 10));
    // The next record is searched while the current object still exists, because the search starts
    // from it; releasing it first would make the step fail.
    ObjectNumber next = DMNextSub(subtype, n, kCd, 1);
    DMRelease(n);
    n = next;
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"}));
  std::vector<std::string> backward;
  for (ObjectNumber n = search(kSearchLast); n >= 0;) {
    backward.push_back(text_at(n, 0, 10));
    ObjectNumber prev = search(kSearchPrevious, {}, n);
    DMRelease(n);
    n = prev;
  }
  EXPECT_EQ(backward, (std::vector<std::string>{"ECHO", "DELTA", "CHARLIE", "BRAVO", "ALPHA"}));
  // The second index, on the type alone.
  std::vector<int> types;
  for (ObjectNumber n = search(kSearchFirst, {}, -1, -1, 2); n >= 0;) {
    types.push_back(i16_at(n, 10));
    ObjectNumber next = search(kSearchNext, {}, n, -1, 2);
    DMRelease(n);
    n = next;
  }
  // By type the records are ALPHA and CHARLIE with 1, BRAVO and ECHO with 2 and DELTA with 3. Only
  // the types are compared, so the order within a pair is left open.
  EXPECT_EQ(types, (std::vector<int>{1, 1, 2, 2, 3}));
  EXPECT_TRUE(errors.empty());
}

TEST_P(SearchTest, OneObjectWalksAnIndexWithEqualKeys) {
  // The same object is both start and target, so each step overwrites the record it started from.
  // With equal keys the key alone cannot tell where the walk stands: a step that went by the key
  // would return to the first of the ties for ever.
  ObjectNumber x = DMNewObject(kCd);
  std::vector<std::string> seen;
  ObjectNumber n = search(kSearchFirst, {}, -1, x, 2);
  // The limit of 10 ends a walk that goes round in circles; the check for exactly five below then
  // fails instead of the test hanging.
  while (n >= 0 && seen.size() < 10) {
    EXPECT_EQ(n, x);
    seen.push_back(text_at(x, 0, 10));
    n = search(kSearchNext, {}, x, x, 2);
  }
  ASSERT_EQ(seen.size(), 5u);
  // Sorting leaves the order of ties out of the check: each record must be met exactly once.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"}));
  DMRelease(x);
}

TEST_P(SearchTest, NextLocatesTheFromObjectAgainAfterAnotherSearch) {
  ObjectNumber charlie = search(kSearchEqual, key("CHARLIE", 1));
  ASSERT_GE(charlie, 0);
  // This search moves the storage's own place to ECHO. The next step must still start from CHARLIE
  // and give DELTA, where going on from ECHO would give nothing.
  EXPECT_EQ(bank(search(kSearchEqual, key("ECHO", 2))), "ECHO");
  EXPECT_EQ(bank(search(kSearchNext, {}, charlie)), "DELTA");
  EXPECT_EQ(bank(search(kSearchEqual, key("ALPHA", 1))), "ALPHA");
  EXPECT_EQ(bank(search(kSearchPrevious, {}, charlie)), "BRAVO");
  // An object that was never stored continues from where its key stands.
  ObjectNumber fresh = DMNewObject(kCd);
  // The key is "CZ" with type 0, which falls between CHARLIE and DELTA, so next gives DELTA and
  // previous gives CHARLIE.
  fill(fresh, [](std::uint8_t* p) { std::memcpy(p, "CZ", 2); });
  EXPECT_EQ(bank(search(kSearchNext, {}, fresh)), "DELTA");
  // The neighbour found on the way is not the fresh object's record.
  EXPECT_EQ(GetObjectPosition(fresh), -1);
  EXPECT_EQ(bank(search(kSearchPrevious, {}, fresh)), "CHARLIE");
  DMRelease(charlie);
  DMRelease(fresh);
}

TEST_P(SearchTest, SearchesIntoAGivenObject) {
  ObjectNumber into = search(kSearchEqual, key("ALPHA", 1));
  ASSERT_GE(into, 0);
  ObjectNumber got = search(kSearchEqual, key("DELTA", 3), -1, into);
  // The target keeps its number and only its contents are replaced, so callers can hold on to the
  // number across searches.
  EXPECT_EQ(got, into);
  EXPECT_EQ(text_at(into, 0, 10), "DELTA");
  // A miss leaves it as it was.
  EXPECT_EQ(search(kSearchEqual, key("NOPE", 9), -1, into), -1);
  EXPECT_EQ(text_at(into, 0, 10), "DELTA");
  // Neither the hit nor the miss may leave the target locked.
  EXPECT_EQ(chunk_lock_count(schema_state().cache_pool, into), 0);
  DMRelease(into);

  // An instance smaller than the record grows first.
  ObjectNumber small = DMReserveObject(kCd, -1);
  Chunk* cache = schema_state().cache_pool;
  ASSERT_NE(alloc_chunk_units(cache, small, 10), nullptr);
  EXPECT_EQ(search(kSearchEqual, key("BRAVO", 2), -1, small), small);
  // The record needs 56 + 4 = 60 bytes, so the instance must have been enlarged before the record
  // was copied in.
  EXPECT_GE(chunk_data_size(cache, small), kCdLength + 4);
  EXPECT_EQ(text_at(small, 0, 10), "BRAVO");
  DMRelease(small);
}

TEST_P(SearchTest, BadSearchesFailWithTheirReports) {
  EXPECT_EQ(search(kSearchEqual, key("ALPHA", 1), -1, -1, 9), -1);
  EXPECT_EQ(errors_with_code(157), 1);
  EXPECT_EQ(search(kSearchNext, {}, -1), -1);
  EXPECT_EQ(search(kSearchPrevious, {}, 12345), -1);
  ObjectNumber released = search(kSearchFirst);
  DMRelease(released);
  EXPECT_EQ(search(kSearchNext, {}, released), -1);
  EXPECT_EQ(errors_with_code(102), 3);
  EXPECT_EQ(errors_with_code(108), 0);
  EXPECT_EQ(search(77), -1);
  // Keys compared under the class's own index.
  std::uint8_t a[80] = {}, b[80] = {};
  std::memcpy(a, "alpha", 5);
  std::memcpy(b, "ALPHA", 5);
  le::put_i16(b + 10, 1);
  EXPECT_EQ(DMCompareKeys(kCd, 1, a, b), -1);
  EXPECT_EQ(DMCompareKeys(kCd, 1, b, a), 1);
  EXPECT_EQ(DMCompareKeys(kCd, 2, a, a), 0);
  // Nothing was left in the work area or locked.
  Chunk* cache = schema_state().cache_pool;
  EXPECT_EQ(chunk_data_size(cache, -21), 0);
}

TEST_P(SearchTest, MemberImportAsksBeforeItSearches) {
  std::vector<int> asked;
  // The hook notes the class and returns false for this one, which makes the search give up. It
  // refers to a local list, so it is removed before the test ends.
  search_seams().before_search = [&](std::int16_t cls, std::int16_t) {
    asked.push_back(cls);
    return cls != kCd;
  };
  EXPECT_EQ(bank(search(kSearchFirst)), "ALPHA");  // the deltas build does not ask
  set_profile(Profile::MemberImport);
  EXPECT_EQ(search(kSearchFirst), -1);
  set_profile(Profile::Deltas);
  search_seams().before_search = nullptr;
  // Exactly one entry: the search under the deltas profile did not call the hook, and the one
  // under member import called it once.
  EXPECT_EQ(asked, std::vector<int>{kCd});
}

// The same duplicate-heavy records in the record manager (subtype 0) and
// in a flat file (subtype 1, ties in slot order, which is the order they
// went into the record manager): every search type, and every walk from
// what it found, must give the same records both ways.
class DuplicateKeySearchTest : public objtest::ObjectsTest {
 protected:
  // Only 1, 3 and 5 occur, seven, eleven and four times, so 0, 2, 4 and 6 are keys below, between
  // and above the stored ones.
  static constexpr int kTypes[] = {3, 1, 3, 3, 1, 5, 3, 1, 5, 3, 3, 1, 3, 5, 1, 3, 3, 3, 1, 5, 3, 1};
  // The bank tells records with the same type apart: record 0 is B100 and record 21 is B121.
  static std::string bank_of(std::size_t i) { return "B" + std::to_string(100 + i); }

  void SetUp() override {
    objtest::ObjectsTest::SetUp();
    std::vector<flattest::Slot> slots;
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
      const std::string bank = bank_of(i);
      const std::string stored = stored_cd({bank.c_str(), kTypes[i]});
      slots.push_back(stored);
      ObjectNumber n = DMNewObject(kCd);
      fill(n, [&](std::uint8_t* p) { std::memcpy(p, stored.data() + 4, kCdLength); });
      ASSERT_EQ(DMWrite(n), n);
      DMRelease(n);
    }
    ASSERT_EQ(AddFlatClass(kCd, kFlat), 2);
    std::vector<IndexEntry> indexes = flattest::class_indexes(kCd);
    std::string file = flattest::build_flat_file(kCdLength, indexes, slots);
    ASSERT_EQ(check_flat_file(file, flat_index_order(indexes, kCdLength)), "");
    scratch.write("cdrate.dat", file);
    errors.clear();
  }
  // The banks met walking from a found object with type 6 or 7.
  std::string walk(std::int16_t subtype, ObjectNumber n, int direction) {
    std::string out;
    while (n >= 0) {
      out += text_at(n, 0, 10) + " ";
      ObjectNumber next = DMSearch(subtype, kCd, 2, direction, n, -1, {});
      DMRelease(n);
      n = next;
    }
    return out;
  }
  // What a search finds, and the walks on from it both ways.
  std::string outcome(std::int16_t subtype, int type, int value) {
    SearchArgs args{{KeyArg(value)}, -1, nullptr};
    std::uint8_t ready[80] = {};
    le::put_i16(ready, static_cast<std::int16_t>(value));
    args.key_buffer = ready;
    ObjectNumber found = DMSearch(subtype, kCd, 2, type, -1, -1, args);
    if (found < 0) return "-";
    const std::string bank = text_at(found, 0, 10);
    ObjectNumber again = DMSearch(subtype, kCd, 2, type, -1, -1, args);
    return bank + " | " + walk(subtype, found, kSearchNext) + "| " + walk(subtype, again, kSearchPrevious);
  }
  // Next and previous from an object never stored, holding the type alone.
  std::string from_fresh(std::int16_t subtype, int direction, int value) {
    ObjectNumber fresh = DMNewObject(kCd);
    fill(fresh, [&](std::uint8_t* p) { le::put_i16(p + 10, static_cast<std::int16_t>(value)); });
    ObjectNumber n = DMSearch(subtype, kCd, 2, direction, fresh, -1, {});
    DMRelease(fresh);
    return n < 0 ? "-" : walk(subtype, n, direction);
  }
};

TEST_F(DuplicateKeySearchTest, FlatFilesAnswerAsTheRecordManager) {
  // The expected values are not written out here: the record manager's answer is the measure for
  // the flat file, for stored keys and for keys in the gaps.
  for (int type : {kSearchEqual, kSearchGreater, kSearchGreaterOrEqual, kSearchLess, kSearchLessOrEqual,
                   kSearchKeyBuffer})
    for (int value = 0; value <= 6; ++value) {
      SCOPED_TRACE(std::string(search_type_name(type)) + " " + std::to_string(type) + " of " +
                   std::to_string(value));
      EXPECT_EQ(outcome(kFlat, type, value), outcome(kRecordManager, type, value));
    }
  for (int direction : {kSearchNext, kSearchPrevious})
    for (int value = 0; value <= 6; ++value) {
      SCOPED_TRACE(std::string(search_type_name(direction)) + " from a fresh " + std::to_string(value));
      EXPECT_EQ(from_fresh(kFlat, direction, value), from_fresh(kRecordManager, direction, value));
    }
  // What both give: greater and less step over every equal key; equal and
  // at-least land on the first of the ties, at-most and less on the last.
  auto first_bank = [&](int type, int value) {
    // An outcome starts with the bank and a space, so the text is cut there. A miss is "-" without
    // a space, in which case find gives npos and substr returns the whole text.
    const std::string o = outcome(kFlat, type, value);
    return o.substr(0, o.find(' '));
  };
  // Type 3 is first met at record 0 and last at 20, type 5 first at 5, and type 1 last at 21. So
  // greater than 3 gives B105, less than 3 gives B121, and at most 4 falls back to the last 3,
  // B120.
  EXPECT_EQ(first_bank(kSearchEqual, 3), bank_of(0));
  EXPECT_EQ(first_bank(kSearchGreaterOrEqual, 2), bank_of(0));
  EXPECT_EQ(first_bank(kSearchGreater, 1), bank_of(0));
  EXPECT_EQ(first_bank(kSearchGreater, 3), bank_of(5));
  EXPECT_EQ(first_bank(kSearchLess, 3), bank_of(21));
  EXPECT_EQ(first_bank(kSearchLessOrEqual, 4), bank_of(20));
  EXPECT_EQ(first_bank(kSearchLess, 1), "-");
  EXPECT_EQ(first_bank(kSearchGreater, 5), "-");
  EXPECT_TRUE(errors.empty());
}

// A walk from an object never stored never binds it to a record of another
// object: after next or previous from it (an equal key on the index with
// duplicates, a nearest key, no key on either side), its write adds a
// record and every earlier record stays as it was.
TEST_F(DuplicateKeySearchTest, AWalkFromANewObjectLeavesEveryRecordItsOwn) {
  auto records = [&] {
    std::vector<std::string> out;
    for (ObjectNumber n = DMFirst(kCd, 1); n >= 0;) {
      out.push_back(text_at(n, 0, 10) + "/" + std::to_string(i16_at(n, 10)));
      ObjectNumber next = DMNext(n, kCd, 1);
      DMRelease(n);
      n = next;
    }
    return out;
  };
  const std::vector<std::string> before = records();
  ASSERT_EQ(before.size(), std::size(kTypes));
  for (int direction : {kSearchNext, kSearchPrevious})
    for (int value : {1, 3, 5, 2, 4, 0, 6}) {
      SCOPED_TRACE(std::string(search_type_name(direction)) + " from a new " + std::to_string(value));
      const std::string bank = "NEW" + std::to_string(direction) + std::to_string(value);
      ObjectNumber fresh = DMNewObject(kCd);
      fill(fresh, [&](std::uint8_t* p) {
        std::memcpy(p, bank.data(), bank.size());
        le::put_i16(p + 10, static_cast<std::int16_t>(value));
      });
      ObjectNumber n = DMSearch(kRecordManager, kCd, 2, direction, fresh, -1, {});
      if (n >= 0) DMRelease(n);
      EXPECT_EQ(GetObjectPosition(fresh), -1);
      ASSERT_EQ(DMWrite(fresh), fresh);
      DMRelease(fresh);
      // Every earlier record, and the new one besides.
      std::vector<std::string> expected = before, now = records();
      expected.push_back(bank + "/" + std::to_string(value));
      std::sort(expected.begin(), expected.end());
      std::sort(now.begin(), now.end());
      EXPECT_EQ(now, expected);
      // The new record is removed again, so that each case starts alike.
      ObjectNumber again = DMFind(kCd, 1, {KeyArg(bank.c_str()), KeyArg(value)});
      ASSERT_GE(again, 0);
      ASSERT_EQ(DMDeleteObject(again), again);
      DMRelease(again);
    }
  EXPECT_EQ(records(), before);
  EXPECT_TRUE(errors.empty());
}

// Runs each SearchTest once per subtype and names the run after its storage, so a failure shows at
// once which kind it concerns.
INSTANTIATE_TEST_SUITE_P(BothKinds, SearchTest, ::testing::Values(kRecordManager, kFlat),
                         [](const auto& param_info) {
                           return param_info.param == kFlat ? std::string("Flat")
                                                            : std::string("RecordManager");
                         });

}  // namespace
}  // namespace dblib
