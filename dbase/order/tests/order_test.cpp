// Index orders: creating, walking, seeking, key maintenance, page splits,
// deletions, hand-made order files and damaged ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dbase/expr/expr_parse.h"
#include "dbase/order/order.h"
#include "dbase/order/order_btree.h"
#include "dbase/order/order_layout.h"
#include "dbase/order/tests/order_ndx_writer.h"
#include "dbase/table/block_cache.h"
#include "dbase/table/field.h"
#include "dbase/table/tagged_heap.h"
#include "dbase/table/tests/table_support.h"

namespace dbase {

namespace {

using testdbf::code_of;

std::vector<std::string> sample_names() {
  std::vector<std::string> names = {"SMITH", "SMALL", "SMITHERS", "JONES", "BROWN", "ADAMS"};
  // Enough further names that a character order needs several levels.
  for (int i = 0; i < 54; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "N%03d", (i * 37) % 54);
    names.push_back(buf);
  }
  return names;
}

std::string write_names(const testsupport::ScratchDir& dir, const std::vector<std::string>& names) {
  testdbf::Table t;
  t.fields = {{"NAME", 'C', 10}, {"PRICE", 'N', 8, 2}, {"PDATE", 'D', 8}};
  for (std::size_t i = 0; i < names.size(); ++i)
    t.records.push_back({false,
                         {names[i], testdbf::num(static_cast<double>((i * 7) % 23), 8, 2),
                          testdbf::date(1995, 1 + static_cast<int>(i % 12), 10)}});
  return testdbf::write_table(dir, "names.dbf", t);
}

std::string name_of(DbTable* t) {
  std::string s = db_fieldval(t, 0, 'C')->text;
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

std::string padded(const std::string& s, std::size_t n = 10) {
  std::string k = s;
  k.resize(n, ' ');
  return k;
}

std::vector<std::string> walk_forward(DbTable* t) {
  std::vector<std::string> out;
  db_ordergo(t, 1, kDbGoAbsolute);
  while (t->state == kDbOnRecord) {
    out.push_back(name_of(t));
    db_ordergo(t, 1, kDbGoRelative);
  }
  return out;
}

std::vector<std::string> walk_backward(DbTable* t) {
  std::vector<std::string> out;
  db_ordergo(t, 0, kDbGoFromEnd);
  while (t->state == kDbOnRecord) {
    out.push_back(name_of(t));
    db_ordergo(t, -1, kDbGoRelative);
  }
  return out;
}

// The record numbers in key order.
std::vector<std::int64_t> walk_records(DbTable* t) {
  std::vector<std::int64_t> out;
  db_ordergo(t, 1, kDbGoAbsolute);
  while (t->state == kDbOnRecord) {
    out.push_back(t->current);
    db_ordergo(t, 1, kDbGoRelative);
  }
  return out;
}

class OrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_setexact(false);
    names_ = sample_names();
    sorted_ = names_;
    std::sort(sorted_.begin(), sorted_.end());
    table_path_ = write_names(dir_, names_);
    t_ = db_open(table_path_, 0);
  }
  void TearDown() override {
    if (t_) db_close(t_);
  }
  testsupport::ScratchDir dir_;
  std::vector<std::string> names_, sorted_;
  std::string table_path_;
  DbTable* t_ = nullptr;
};

TEST_F(OrderTest, CreateThenWalkBothWaysAndReadBack) {
  const std::string ndx = dir_.file("names.ndx");
  db_createorder(t_, ndx, "NAME", 0);
  EXPECT_EQ(name_of(t_), sorted_.front());
  EXPECT_EQ(walk_forward(t_), sorted_);
  EXPECT_EQ(t_->state, kDbPastEnd);
  EXPECT_EQ(t_->current, static_cast<std::int64_t>(names_.size()) + 1);
  EXPECT_EQ(code_of([&] { db_ordergo(t_, 1, kDbGoRelative); }), kXShortRead);

  std::vector<std::string> reversed(sorted_.rbegin(), sorted_.rend());
  EXPECT_EQ(walk_backward(t_), reversed);
  EXPECT_EQ(t_->state, kDbBeforeStart);
  EXPECT_EQ(name_of(t_), sorted_.front());
  EXPECT_EQ(code_of([&] { db_ordergo(t_, -1, kDbGoRelative); }), kXBeforeStart);
  // From the past-the-end state one step back reaches the largest key.
  db_ordergo(t_, 0, kDbGoFromEnd);
  db_ordergo(t_, 1, kDbGoRelative);
  EXPECT_EQ(t_->state, kDbPastEnd);
  db_ordergo(t_, -1, kDbGoRelative);
  EXPECT_EQ(name_of(t_), sorted_.back());
  db_close(t_);
  t_ = nullptr;

  // Read independently: the header dBASE III expects and every key once.
  testndx::Read r = testndx::read(dir_.read("names.ndx"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.key_length, 10);
  EXPECT_EQ(r.entry_size, 20);
  EXPECT_EQ(r.keys_per_page, 25);
  EXPECT_EQ(r.key_type, 0);
  EXPECT_EQ(r.expression, "NAME");
  EXPECT_GE(r.depth, 1);
  ASSERT_EQ(r.entries.size(), names_.size());
  for (std::size_t i = 0; i < r.entries.size(); ++i) {
    EXPECT_EQ(r.entries[i].key, padded(sorted_[i]));
    EXPECT_EQ(padded(names_[r.entries[i].record - 1]), r.entries[i].key);
  }

  // And the library reads its own file back the same.
  t_ = db_open(table_path_, 0);
  db_openorder(t_, ndx, 3);
  EXPECT_EQ(t_->selected_order, 3);
  EXPECT_EQ(db_orderexpr(t_, 3), "NAME");
  EXPECT_EQ(walk_forward(t_), sorted_);
}

TEST_F(OrderTest, SeekByPrefixAndExactly) {
  db_createorder(t_, dir_.file("names.ndx"), "NAME", 0);
  EXPECT_EQ(db_seek(t_, "SMI"), 1);
  EXPECT_EQ(name_of(t_), "SMITH");
  EXPECT_TRUE(t_->found);
  db_ordergo(t_, 1, kDbGoRelative);
  EXPECT_EQ(name_of(t_), "SMITHERS");
  EXPECT_EQ(db_seek(t_, "N02"), 1);
  EXPECT_EQ(name_of(t_), "N020");

  db_setexact(true);
  EXPECT_EQ(db_seek(t_, "SMI"), 0);
  EXPECT_EQ(t_->state, kDbPastEnd);
  // The search text is padded with blanks as the keys are.
  EXPECT_EQ(db_seek(t_, "SMITH"), 1);
  EXPECT_EQ(name_of(t_), "SMITH");
  db_setexact(false);

  EXPECT_EQ(db_seek(t_, "ZZZ"), 0);
  EXPECT_EQ(t_->state, kDbPastEnd);
  EXPECT_FALSE(t_->found);
  // A second failed seek leaves the table past its end without failing.
  EXPECT_EQ(db_seek(t_, "ZZZ"), 0);
  EXPECT_EQ(t_->state, kDbPastEnd);
  EXPECT_EQ(db_seek(t_, "ADAMS"), 1);
  EXPECT_EQ(t_->state, kDbOnRecord);
}

TEST_F(OrderTest, NumericAndDateOrders) {
  db_createorder(t_, dir_.file("price.ndx"), "PRICE", 0);
  double last = -1;
  db_ordergo(t_, 1, kDbGoAbsolute);
  int seen = 0;
  while (t_->state == kDbOnRecord) {
    double p = db_fieldval(t_, 1, 'N')->number;
    EXPECT_LE(last, p);
    last = p;
    ++seen;
    db_ordergo(t_, 1, kDbGoRelative);
  }
  EXPECT_EQ(seen, static_cast<int>(names_.size()));
  double key = 14.0;
  EXPECT_EQ(db_seek(t_, &key), 1);
  EXPECT_EQ(db_fieldval(t_, 1, 'N')->number, 14.0);
  key = 14.5;
  EXPECT_EQ(db_seek(t_, &key), 0);

  db_createorder(t_, dir_.file("pdate.ndx"), "PDATE", 1);
  EXPECT_EQ(t_->selected_order, 1);
  // 10 March 1995 as a Julian Day Number.
  double jdn = date_to_daynum(pack_date(1995, 3, 10)) + 1720995.0;
  EXPECT_EQ(db_seek(t_, &jdn), 1);
  EXPECT_EQ(db_fieldval(t_, 2, 'D')->day, date_to_daynum(pack_date(1995, 3, 10)));
  testndx::Read r = testndx::read(dir_.read("pdate.ndx"));
  EXPECT_EQ(r.key_type, 1);
  EXPECT_EQ(r.key_length, 8);
}

TEST_F(OrderTest, ChangedKeyMovesItsEntry) {
  db_createorder(t_, dir_.file("names.ndx"), "NAME", 0);
  ASSERT_EQ(db_seek(t_, "JONES"), 1);
  const std::int64_t rec = t_->current;
  std::uint8_t* data = db_recwrite(t_);
  std::memcpy(data, "AARON     ", 10);
  db_go(t_, 1, kDbGoAbsolute);  // the move carries the change into the order
  db_setexact(true);
  EXPECT_EQ(db_seek(t_, "JONES"), 0);
  EXPECT_EQ(db_seek(t_, "AARON"), 1);
  EXPECT_EQ(t_->current, rec);
  db_setexact(false);
  std::vector<std::string> expected = sorted_;
  expected.erase(std::find(expected.begin(), expected.end(), "JONES"));
  expected.insert(expected.begin(), "AARON");
  EXPECT_EQ(walk_forward(t_), expected);
}

TEST_F(OrderTest, AnEntryIsNotEnteredTwice) {
  db_createorder(t_, dir_.file("names.ndx"), "NAME", 0);
  db_go(t_, 2, kDbGoAbsolute);
  db_addkeys(t_);
  db_addkeys(t_);
  EXPECT_EQ(walk_forward(t_), sorted_);
}

TEST_F(OrderTest, SlotsAndModes) {
  EXPECT_EQ(db_orderexpr(t_, 4), "");
  EXPECT_EQ(code_of([&] { db_orderexpr(t_, 10); }), kXBadSlot);
  EXPECT_EQ(code_of([&] { db_orderexpr(t_, -1); }), kXBadSlot);
  EXPECT_EQ(code_of([&] { db_seek(t_, "X"); }), kXNoOrder);
  // Without a selected order an ordered move is a plain one.
  EXPECT_EQ(db_ordergo(t_, 3, kDbGoAbsolute), 3);
  db_createorder(t_, dir_.file("names.ndx"), "NAME", 2);
  EXPECT_EQ(code_of([&] { db_ordergo(t_, 1, 3); }), kXBadMode);
  db_closeorder(t_, 11);  // ignored
  db_closeorder(t_, 2);
  EXPECT_EQ(db_orderexpr(t_, 2), "");
  EXPECT_EQ(db_ordergo(t_, 1, kDbGoAbsolute), 1);
  db_createorder(t_, dir_.file("names.ndx"), "UPPER(NAME)", 5);
  // Made again over the open file: the old order's pages do not come back.
  db_createorder(t_, dir_.file("names.ndx"), "NAME", 5);
  EXPECT_EQ(walk_forward(t_), sorted_);
  db_closeorder(t_, 5);
  EXPECT_EQ(testndx::read(dir_.read("names.ndx")).entries.size(), names_.size());
  db_openorder(t_, dir_.file("names.ndx"), 5);
  EXPECT_EQ(code_of([&] { db_createorder(t_, dir_.file("bad.ndx"), ".T.", 6); }), kExBadType);
  db_closeorders(t_);
  EXPECT_EQ(t_->selected_order, 1);
  EXPECT_EQ(db_orderexpr(t_, 5), "");
}

// Equal keys keep record-number order, however they came in: built with
// the order, appended one by one, or changed into a run of equal keys.
TEST(OrderEqualKeys, KeepRecordNumberOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // of records 1, 2, ...
    int copies;                     // the keys repeated this often
  };
  const Case cases[] = {
      {"the highest key repeated", {"B", "A", "B", "B", "A"}, 1},
      {"the lowest key repeated", {"A", "B", "A", "C", "A"}, 1},
      {"equal keys across many pages", {"B", "A", "C", "B", "B", "A", "C"}, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> keys;
    for (int k = 0; k < c.copies; ++k) keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    std::vector<std::int64_t> expected(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) expected[i] = static_cast<std::int64_t>(i + 1);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::int64_t a, std::int64_t b) { return keys[a - 1] < keys[b - 1]; });
    testsupport::ScratchDir dir;
    DbTable* t = db_open(write_names(dir, keys), 0);
    db_createorder(t, dir.file("built.ndx"), "NAME", 0);
    EXPECT_EQ(walk_records(t), expected);
    EXPECT_EQ(db_seek(t, "B"), 1);
    EXPECT_EQ(t->current, expected[static_cast<std::size_t>(std::count(keys.begin(), keys.end(), "A"))]);
    db_close(t);

    // The same records entered one at a time into an order made empty.
    {
      DbTable* empty = db_open(write_names(dir, {}), 0);
      db_createorder(empty, dir.file("added.ndx"), "NAME", 0);
      db_close(empty);
    }
    t = db_open(write_names(dir, keys), 0);
    db_openorder(t, dir.file("added.ndx"), 0);
    for (std::size_t r = 1; r <= keys.size(); ++r) {
      db_go(t, static_cast<std::int64_t>(r), kDbGoAbsolute);
      db_addkeys(t);
    }
    EXPECT_EQ(walk_records(t), expected);

    // A record whose key changes to B goes among the B records by its number.
    db_go(t, 2, kDbGoAbsolute);
    std::memcpy(db_recwrite(t), padded("B").data(), 10);
    db_go(t, 1, kDbGoAbsolute);
    keys[1] = "B";
    std::stable_sort(expected.begin(), expected.end(), [&](std::int64_t a, std::int64_t b) {
      return keys[a - 1] < keys[b - 1] || (keys[a - 1] == keys[b - 1] && a < b);
    });
    EXPECT_EQ(walk_records(t), expected);
    db_close(t);
  }
}

TEST_F(OrderTest, ACreateThatFailsLeavesNoOrderNoFileAndNoBlocks) {
  // With fewer and fewer regions left, the create fails at each point where
  // it enters one more (the key expression, the file's opening, the build,
  // the key searches) until it succeeds.
  const int tags[] = {kTagTable, kTagCache, kTagSeparator, kTagExpression};
  // What stays for the whole run is made first: the record's cache block
  // and the expression engine's strings.
  ex_eval("NAME", nullptr, t_);
  int failures = 0;
  for (int depth = kXMaxRegions; depth >= 0; --depth) {
    SCOPED_TRACE(depth);
    std::vector<int> before;
    for (int tag : tags) before.push_back(x_tag_stats(static_cast<std::int16_t>(tag)).blocks);
    const XErrorCode code =
        testdbf::code_at_depth(depth, [&] { db_createorder(t_, dir_.file("names.ndx"), "NAME", 2); });
    if (code == 0) {
      EXPECT_EQ(walk_forward(t_), sorted_);
      break;
    }
    ++failures;
    EXPECT_EQ(code, kXFramesFull);
    EXPECT_EQ(t_->orders[2], nullptr);
    EXPECT_FALSE(dir_.exists("names.ndx"));
    for (std::size_t i = 0; i < before.size(); ++i)
      EXPECT_EQ(x_tag_stats(static_cast<std::int16_t>(tags[i])).blocks, before[i]) << "tag " << tags[i];
  }
  EXPECT_GE(failures, 2);
}

TEST(OrderEmptyTable, CreatedOverNoRecords) {
  testsupport::ScratchDir dir;
  std::string path = write_names(dir, {});
  DbTable* t = db_open(path, 0);
  db_createorder(t, dir.file("empty.ndx"), "NAME", 0);
  EXPECT_EQ(t->state, kDbPastEnd);
  EXPECT_EQ(db_seek(t, "A"), 0);
  db_close(t);
  testndx::Read r = testndx::read(dir.read("empty.ndx"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.root, 1u);
  EXPECT_EQ(r.next_free, 2u);
  EXPECT_TRUE(r.entries.empty());
  EXPECT_EQ(r.key_length, 10);
}

// Hand-made order files over the sample table.
class HandMadeOrderTest : public OrderTest {
 protected:
  // Entries of the first `count` records, in key order.
  std::vector<testndx::Entry> entries(std::size_t count) const {
    std::vector<testndx::Entry> e;
    for (std::size_t i = 0; i < count; ++i)
      e.push_back({padded(names_[i]), static_cast<std::uint32_t>(i + 1)});
    std::sort(e.begin(), e.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return e;
  }
  DbOrder* open(const testndx::Shape& shape, const std::vector<testndx::Entry>& e) {
    dir_.write("hand.ndx", testndx::build(shape, e).bytes);
    return db_openorder(t_, dir_.file("hand.ndx"), 0);
  }
  testndx::Read reread() {
    db_closeorders(t_);
    return testndx::read(dir_.read("hand.ndx"));
  }
  static testndx::Shape small_pages() {
    testndx::Shape s;
    s.expression = "NAME";
    s.keys_per_page = 4;
    s.leaf_fill = 2;
    return s;
  }
};

TEST_F(HandMadeOrderTest, ThreeLevelsWalkAndSeek) {
  testndx::Shape s = small_pages();
  open(s, entries(names_.size()));
  EXPECT_EQ(walk_forward(t_), sorted_);
  std::vector<std::string> reversed(sorted_.rbegin(), sorted_.rend());
  EXPECT_EQ(walk_backward(t_), reversed);
  EXPECT_EQ(db_seek(t_, "SMITHE"), 1);
  EXPECT_EQ(name_of(t_), "SMITHERS");
}

TEST_F(HandMadeOrderTest, FullRootLeafSplitsIntoANewRoot) {
  testndx::Shape s = small_pages();
  s.leaf_fill = 4;
  open(s, entries(4));          // one full root leaf: SMITH, SMALL, SMITHERS, JONES
  db_go(t_, 5, kDbGoAbsolute);  // BROWN
  db_addkeys(t_);
  testndx::Read r = reread();
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.root, 3u);
  EXPECT_EQ(r.next_free, 4u);  // from 2: the new page and the new root
  EXPECT_EQ(r.depth, 1);
  const std::string f = dir_.read("hand.ndx");
  EXPECT_EQ(testndx::get32(f, 3 * 512), 1u);  // the root holds one key, two children
  std::vector<std::string> keys;
  for (const auto& e : r.entries) keys.push_back(e.key);
  std::vector<std::string> expected = {padded("BROWN"), padded("JONES"), padded("SMALL"), padded("SMITH"),
                                       padded("SMITHERS")};
  EXPECT_EQ(keys, expected);
}

TEST_F(HandMadeOrderTest, ManyInsertionsKeepTheTreeOrdered) {
  testndx::Shape s = small_pages();
  open(s, {});
  for (std::size_t r = 1; r <= names_.size(); ++r) {
    db_go(t_, static_cast<std::int64_t>(r), kDbGoAbsolute);
    db_addkeys(t_);
  }
  EXPECT_EQ(walk_forward(t_), sorted_);
  testndx::Read r = reread();
  ASSERT_TRUE(r.ok);
  EXPECT_GE(r.depth, 2);
  EXPECT_EQ(r.entries.size(), names_.size());
}

// Deletes the entry of (name, record) through the tree routines.
void remove_entry(DbOrder* o, const std::string& name, std::int32_t record) {
  const std::string key = padded(name);
  ASSERT_EQ(ord_findrec(o, reinterpret_cast<const std::uint8_t*>(key.data()), record), 1) << name;
  ord_delete(o, o->depth);
  o->depth = -1;
}

TEST_F(HandMadeOrderTest, DeletionsUpdateSeparatorsAndAbandonPages) {
  // Six keys in leaves of two under one root: [ADAMS BROWN] [JONES SMALL]
  // [SMITH SMITHERS], separators BROWN and SMALL.
  testndx::Shape s = small_pages();
  DbOrder* o = open(s, entries(6));
  const std::uint32_t root = o->root;
  // The last entry of the first leaf goes: its new highest key reaches the root.
  remove_entry(o, "BROWN", 5);
  {
    const std::uint8_t* page = x_cache_read(o->client, static_cast<std::int32_t>(root));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(page) + 4 + 8, 10), padded("ADAMS"));
  }
  // The only entry of a leaf goes: the root loses the slot that led there.
  remove_entry(o, "ADAMS", 6);
  {
    const std::uint8_t* page = x_cache_read(o->client, static_cast<std::int32_t>(root));
    EXPECT_EQ(ndx::get_u32(page), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(page) + 4 + 8, 10), padded("SMALL"));
  }
  EXPECT_EQ(walk_forward(t_), (std::vector<std::string>{"JONES", "SMALL", "SMITH", "SMITHERS"}));
  testndx::Read r = reread();
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.entries.size(), 4u);
  EXPECT_EQ(r.next_free, 5u);  // the abandoned page keeps its number
}

TEST_F(HandMadeOrderTest, RootThatLosesItsLastKeyStaysSearchable) {
  testndx::Shape s = small_pages();
  DbOrder* o = open(s, entries(4));  // [JONES SMALL] [SMITH SMITHERS]
  remove_entry(o, "JONES", 4);
  remove_entry(o, "SMALL", 2);  // root: no key, one child left
  remove_entry(o, "SMITH", 1);
  remove_entry(o, "SMITHERS", 3);  // the tree is empty
  EXPECT_EQ(db_ordergo(t_, 1, kDbGoAbsolute), static_cast<std::int64_t>(names_.size()) + 1);
  EXPECT_EQ(t_->state, kDbPastEnd);
  EXPECT_EQ(db_seek(t_, "SMITH"), 0);
  // A second ordered move past the end fails as db_go does.
  EXPECT_EQ(code_of([&] { db_ordergo(t_, 1, kDbGoAbsolute); }), kXShortRead);
  db_go(t_, 4, kDbGoAbsolute);
  db_addkeys(t_);
  EXPECT_EQ(walk_forward(t_), std::vector<std::string>{"JONES"});
  EXPECT_EQ(db_seek(t_, "JON"), 1);
}

TEST_F(HandMadeOrderTest, RandomKeyChangesMatchAModel) {
  testndx::Shape shape = small_pages();
  open(shape, entries(names_.size()));
  std::vector<std::string> model = names_;
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 400; ++step) {
    const std::size_t r = next(static_cast<std::uint32_t>(model.size()));
    char name[16];
    // Few distinct names, so that equal keys span pages.
    std::snprintf(name, sizeof name, "K%02u", static_cast<unsigned>(next(12)));
    db_go(t_, static_cast<std::int64_t>(r + 1), kDbGoAbsolute);
    std::memcpy(db_recwrite(t_), padded(name).data(), 10);
    model[r] = name;
    db_go(t_, 1, kDbGoAbsolute);
  }
  std::vector<std::string> expected = model;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(walk_forward(t_), expected);
  std::vector<std::string> reversed(expected.rbegin(), expected.rend());
  EXPECT_EQ(walk_backward(t_), reversed);
  // Equal keys stand in record-number order.
  std::vector<std::int64_t> records(model.size());
  for (std::size_t i = 0; i < model.size(); ++i) records[i] = static_cast<std::int64_t>(i + 1);
  std::stable_sort(records.begin(), records.end(),
                   [&](std::int64_t a, std::int64_t b) { return model[a - 1] < model[b - 1]; });
  EXPECT_EQ(walk_records(t_), records);
  testndx::Read read = reread();
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.entries.size(), model.size());
  for (std::size_t i = 0; i < read.entries.size(); ++i) {
    EXPECT_EQ(read.entries[i].key, padded(expected[i]));
    EXPECT_EQ(read.entries[i].key, padded(model[read.entries[i].record - 1]));
    EXPECT_EQ(read.entries[i].record, records[i]);
  }
}

// Numeric keys that are no number (MOD(N, 0) for N > 3, of either sign)
// among numbers, with 0 and -0 (for N = -1) as one key: after every change
// of a record's value, the order lists every record once, the keys that are
// no number first, then the numbers ascending, equal keys by record number;
// a seek of such a key finds the first of them.
TEST(OrderNanKeys, RandomKeyChangesListEveryRecordOnceInOrder) {
  constexpr std::size_t kRecords = 300;
  std::uint32_t seed = 4242;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::vector<int> model(kRecords);
  testdbf::Table table;
  table.fields = {{"N", 'N', 8, 0}};
  for (int& v : model) {
    v = static_cast<int>(next(13)) - 3;
    table.records.push_back({false, {testdbf::num(v, 8, 0)}});
  }
  testsupport::ScratchDir dir;
  DbTable* t = db_open(testdbf::write_table(dir, "n.dbf", table), 0);
  db_createorder(t, dir.file("n.ndx"), "IIF(N>6, -MOD(N,0), IIF(N>3, MOD(N,0), IIF(N=-1, -0, N)))", 0);
  auto no_number = [](int v) { return v > 3; };
  auto expected = [&] {
    std::vector<std::int64_t> records(kRecords);
    for (std::size_t i = 0; i < kRecords; ++i) records[i] = static_cast<std::int64_t>(i + 1);
    std::stable_sort(records.begin(), records.end(), [&](std::int64_t a, std::int64_t b) {
      const int x = model[a - 1], y = model[b - 1];
      if (no_number(x) || no_number(y)) return no_number(x) && !no_number(y);
      auto key = [](int v) { return v == -1 ? 0 : v; };  // -1 keys as -0, equal to 0
      return key(x) < key(y);
    });
    return records;
  };
  ASSERT_EQ(walk_records(t), expected());
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    const std::size_t r = next(kRecords);
    const int v = static_cast<int>(next(13)) - 3;
    db_go(t, static_cast<std::int64_t>(r + 1), kDbGoAbsolute);
    std::memcpy(db_recwrite(t), testdbf::num(v, 8, 0).data(), 8);
    model[r] = v;
    db_go(t, 1, kDbGoAbsolute);  // the move carries the change into the order
    const std::vector<std::int64_t> want = expected();
    ASSERT_EQ(walk_records(t), want);
    double nan = std::nan("");
    const bool any_nan = std::any_of(model.begin(), model.end(), no_number);
    ASSERT_EQ(db_seek(t, &nan), any_nan ? 1 : 0);
    if (any_nan) {
      ASSERT_EQ(t->current, want[0]);
    }
  }
  db_close(t);
}

TEST_F(HandMadeOrderTest, KeysOfTheWrongKind) {
  testndx::Shape s = small_pages();
  s.expression = "PRICE";  // a numeric expression over a character order
  open(s, entries(4));
  db_go(t_, 1, kDbGoAbsolute);
  EXPECT_EQ(code_of([&] { db_addkeys(t_); }), kExBadType);
  ExValue logical;
  logical.type = kDbLogical;
  EXPECT_EQ(code_of([&] { ord_keybytes(&logical, 10); }), kXAssert);
  EXPECT_EQ(testdbf::message_of([&] { ord_keybytes(&logical, 10); }), "Source file adldbhut, Line 81");
}

TEST_F(HandMadeOrderTest, SavingAKeyTwiceIsAnAssertion) {
  DbOrder* o = open(small_pages(), entries(4));
  db_go(t_, 1, kDbGoAbsolute);
  ord_savekey(t_, o);
  EXPECT_EQ(testdbf::message_of([&] { ord_savekey(t_, o); }), "Source file dbmodr, Line 75");
  EXPECT_EQ(code_of([&] { ord_savekey(t_, o); }), kXKeysSaved);
}

TEST_F(HandMadeOrderTest, SteppingInPlacePastTheLastEntry) {
  DbOrder* o = open(small_pages(), entries(6));
  // Past the last entry of a leaf below the root: the leaf's last entry.
  ord_search(o, ord_cmp_high, nullptr);
  const std::uint8_t* e = ord_step(o, o->depth, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e) + 8, 10), padded("SMITHERS"));
  // In a root leaf: nothing.
  testndx::Shape one = small_pages();
  one.leaf_fill = 4;
  o = open(one, entries(3));
  ord_search(o, ord_cmp_high, nullptr);
  EXPECT_EQ(ord_step(o, o->depth, 0), nullptr);
  ord_search(o, ord_cmp_low, nullptr);
  EXPECT_EQ(ord_step(o, o->depth, -1), nullptr);
}

TEST_F(HandMadeOrderTest, DamagedFilesAreRefused) {
  testndx::Shape s = small_pages();
  const std::string good = testndx::build(s, entries(8)).bytes;
  const std::uint32_t root = testndx::get32(good, 0);
  struct Damage {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    int bytes;
  };
  const Damage cases[] = {
      {"negative key count", root * 512, 0xFFFFFFFFu, 4},
      {"more keys than a page holds", root * 512, 5, 4},
      {"a child that leads back to the root", root * 512 + 4, root, 4},
      {"no keys per page", 14, 0, 2},
      {"keys that overflow a page", 14, 40, 2},
      {"a key length of 0", 12, 0, 2},
      {"an entry too small for the key", 18, 12, 2},
      {"root page 0", 0, 0, 4},
      {"no expression", 24, 0, 1},
  };
  for (const Damage& d : cases) {
    std::string bytes = good;
    if (d.bytes == 4)
      testndx::put32(bytes, d.at, d.value);
    else if (d.bytes == 2)
      testndx::put16(bytes, d.at, static_cast<std::uint16_t>(d.value));
    else
      bytes[d.at] = static_cast<char>(d.value);
    dir_.write("bad.ndx", bytes);
    XErrorCode code = code_of([&] {
      db_openorder(t_, dir_.file("bad.ndx"), 0);
      db_ordergo(t_, 1, kDbGoAbsolute);
    });
    EXPECT_EQ(code, kXBadPage) << d.what;
    db_closeorders(t_);
  }
  EXPECT_EQ(code_of([&] { db_openorder(t_, dir_.file("missing.ndx"), 0); }), ENOENT);
}

}  // namespace

}  // namespace dbase
