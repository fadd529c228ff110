// The walk of 'f' and 'g' items over an index whose keys tie: each item
// takes the record after the one the item before took, a deleted one
// included, in the record manager and in a flat ".dat" alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "deltas/core/tests/process_fixture.h"
#include "deltas/flat/flat_update.h"
#include "testsupport/flat_writer.h"

using namespace deltatest;
using namespace deltas;

namespace {

constexpr std::int16_t kBond = 3090;  // number at 0 (index 1, unique), name at 2 (index 2, ties)
constexpr std::size_t kLength = 64;
constexpr std::size_t kNoteOff = 42;  // a 4-character field no index reads

// Six bonds, numbered in this order; the names tie on index 2, whose order
// is then B0 B1 B3 B5 (name "7") B2 B4 (name "9"), ties in the order the
// records were stored.
const char* const kNames[] = {"7", "7", "9", "7", "9", "7"};
constexpr int kBonds = static_cast<int>(std::size(kNames));

std::string bond(int i) {
  std::string r = record_with(kLength, {{2, kNames[i]}});
  r[0] = static_cast<char>(10 * (i + 1));
  return r;
}

// The holding (flat or not), the index walked and the items.
using WalkCase = std::tuple<bool, int, const char*>;

class WalkTiesTest : public ProcessTest, public ::testing::WithParamInterface<WalkCase> {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    InstallFlatUpdate();
    if (std::get<0>(GetParam())) {
      dblib::AddFlatClass(kBond, 0);
      dblib::AddFlatClass(kBond, -1);
      std::vector<flattest::Slot> slots;
      for (int i = 0; i < kBonds; ++i) slots.push_back(std::string("\x12\x0c\0\0", 4) + bond(i));
      scratch.write("bond.dat", flattest::build_flat_file(kLength, flattest::class_indexes(kBond), slots));
    } else {
      DeltaBytes seed;
      seed.select(kBond);
      for (int i = 0; i < kBonds; ++i) seed.add(bond(i));
      ASSERT_EQ(Apply(seed, "seed.dlt"), 0);
    }
    reset_delta_run_state();
  }
};

// Items: 'f' deletes, 'g' patches the note, 's' is a 'g' without commands,
// 'e' adds a record of name "7" (a tie on index 2, the highest number).
const char* const kSequences[] = {"fff",    "fgg",     "gfg", "ffgf", "sffs", "fsfsf", "gggggg",
                                  "ffffff", "fffffff", "efg", "fefg", "eegf", "ffesg"};

TEST_P(WalkTiesTest, EachItemTakesTheRecordAfterThePreviousOne) {
  const auto [flat, index, items] = GetParam();
  // The model: the records in the order of the index (ties in the order
  // they were stored, a new record after its ties); each 'f' or 'g' takes
  // the record after the one the item before took (an 'e' takes its own),
  // passing over deleted ones; past the last an 'f' finds nothing and still
  // counts.
  struct Entry {
    int id;
    std::string name;
    bool deleted = false;
  };
  std::vector<Entry> entries;
  for (int i = 0; i < kBonds; ++i) entries.push_back({i, kNames[i]});
  auto in_order = [&] {
    std::vector<Entry*> out;
    for (Entry& e : entries) out.push_back(&e);
    if (index == 2)
      std::stable_sort(out.begin(), out.end(),
                       [](const Entry* a, const Entry* b) { return a->name < b->name; });
    return out;
  };
  int cursor = -1;
  auto advance = [&] {
    const std::vector<Entry*> order = in_order();
    auto it = cursor < 0 ? order.begin()
                         : std::next(std::find_if(order.begin(), order.end(),
                                                  [&](const Entry* e) { return e->id == cursor; }));
    while (it != order.end() && (*it)->deleted) ++it;
    cursor = it == order.end() ? -1 : (*it)->id;
  };
  std::map<int, std::string> expected;
  for (int i = 0; i < kBonds; ++i) expected[i] = "";
  int added = 0, deleted = 0, updated = 0, skipped = 0;
  DeltaBytes d;
  d.select(kBond, index);
  for (std::size_t k = 0; items[k]; ++k) {
    switch (items[k]) {
      case 'f':
        d.del();
        advance();
        ++deleted;
        if (cursor >= 0) {
          entries[static_cast<std::size_t>(cursor)].deleted = true;
          expected.erase(cursor);
        }
        break;
      case 'g':
        d.update().byte(190).i16(static_cast<int>(kNoteOff)).i16(4).raw("PTCH");
        advance();
        ++(cursor >= 0 ? updated : skipped);
        if (cursor >= 0) expected[cursor] = "PTCH";
        break;
      case 'e': {
        const int id = static_cast<int>(entries.size());
        std::string r = record_with(kLength, {{2, "7"}});
        r[0] = static_cast<char>(10 * (id + 1));
        d.add(r);
        entries.push_back({id, "7"});
        expected[id] = "";
        cursor = id;
        ++added;
        break;
      }
      default:
        d.update();
        advance();
        ++skipped;
        break;
    }
  }
  ASSERT_EQ(Apply(d), 0);
  std::map<int, std::string> left;
  for (const auto& [number, note] : TextsByNumber(kBond, static_cast<int>(kNoteOff), 4))
    left[number / 10 - 1] = note;
  EXPECT_EQ(left, expected);
  const DeltaTotals& t = delta_run_state().totals;
  EXPECT_EQ(t.added, added);
  EXPECT_EQ(t.deleted, deleted);
  EXPECT_EQ(t.updates - t.skipped, updated);
  EXPECT_EQ(t.skipped, skipped);
}

INSTANTIATE_TEST_SUITE_P(BothHoldings, WalkTiesTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(2, 1),
                                            ::testing::ValuesIn(kSequences)),
                         [](const auto& param_info) {
                           return std::string(std::get<0>(param_info.param) ? "Flat" : "RecordManager") +
                                  "_Index" + std::to_string(std::get<1>(param_info.param)) + "_" +
                                  std::get<2>(param_info.param);
                         });

}  // namespace
