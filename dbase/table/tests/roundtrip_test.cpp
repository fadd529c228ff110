// Tables written by the tests' own dBASE III writer read back with the
// values that were written.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "dbase/table/field.h"
#include "dbase/table/memo.h"
#include "dbase/table/table.h"
#include "dbase/table/tests/table_support.h"

namespace dbase {

namespace {

// One record as it is meant to read back; row i of the list becomes record i + 1 of the table.
struct Row {
  bool deleted;
  std::string name;
  double shares;
  int y, m, d;  // y == 0: blank date
  bool held;
  std::string memo;  // empty: no memo
};

// Works out the expected day number through std::chrono instead of the library's own date code:
// 1970-01-01 counts 0 days and so gives 2440588 - 1720995 = 719593.
DbDayNumber chrono_day(int y, int m, int d) {
  using namespace std::chrono;
  sys_days s = year(y) / month(static_cast<unsigned>(m)) / day(static_cast<unsigned>(d));
  return static_cast<DbDayNumber>(s.time_since_epoch().count() + 2440588 - 1720995);
}

TEST(RoundTrip, EveryFieldTypeDeletedRecordsAndMemos) {
  testsupport::ScratchDir dir;
  std::vector<Row> rows;
  for (int i = 0; i < 60; ++i) {
    Row r;
    // True for i = 3, 10 and so on to 59, which is 9 of the 60 records and leaves the 51 live ones
    // expected at the end.
    r.deleted = i % 7 == 3;
    r.name = "SEC" + std::to_string(i * 37 % 1000);
    r.shares = (i % 5 == 0) ? 0.0 : (i * 12.345 - 200.0);
    if (i % 9 == 4) {
      r.y = 0;
      r.m = r.d = 0;
    } else {
      r.y = 1900 + i * 3;
      r.m = 1 + i % 12;
      // Stays within 1 to 28, so the day exists in whichever month was picked.
      r.d = 1 + (i * 5) % 28;
    }
    r.held = i % 2 == 0;
    // At i = 0 the length is 0, so that row has no memo although it passes the test; the longest,
    // at i = 59, has 1357 characters.
    if (i % 4 != 1) r.memo = std::string(static_cast<std::size_t>(i * 23), static_cast<char>('a' + i % 26));
    rows.push_back(r);
  }
  testdbf::MemoFile memo;
  testdbf::Table t;
  t.memo = true;
  t.fields = {
      {"NAME", 'C', 10}, {"SHARES", 'N', 12, 3}, {"BOUGHT", 'D', 8}, {"HELD", 'L', 1}, {"NOTES", 'M', 10}};
  std::vector<long> blocks;
  for (const Row& r : rows) {
    // Block 0 stands for no memo: the field is then written as ten blanks and must read back as 0.
    long block = r.memo.empty() ? 0 : memo.add(r.memo);
    blocks.push_back(block);
    t.records.push_back(
        {r.deleted,
         {r.name, testdbf::num(r.shares, 12, 3), r.y ? testdbf::date(r.y, r.m, r.d) : std::string(8, ' '),
          r.held ? "T" : "F", block ? testdbf::memo_ref(block) : std::string(10, ' ')}});
  }
  dir.write("PORT.DBT", memo.bytes);
  DbTable* table = db_open(testdbf::write_table(dir, "port.dbf", t), 0);
  ASSERT_EQ(db_reccount(table), rows.size());
  EXPECT_EQ(table->memo->next_free, memo.next_free);
  const int name = db_fieldnum(table, "name");
  const int shares = db_fieldnum(table, "Shares");
  const int bought = db_fieldnum(table, "BOUGHT");
  const int held = db_fieldnum(table, "held");
  const int notes = db_fieldnum(table, "notes");
  std::size_t i = 0;
  int live = 0;
  // The step off record 60 leaves the state kDbOnRecord and so ends the loop.
  for (; table->state == kDbOnRecord; db_go(table, 1, kDbGoRelative), ++i) {
    const Row& r = rows[i];
    ASSERT_EQ(db_deleted(table), r.deleted ? 1 : 0) << i;
    if (!r.deleted) ++live;
    std::string padded = r.name;
    padded.resize(10, ' ');
    EXPECT_EQ(std::string(db_fieldval(table, name, 'C')->text), padded);
    // Half a unit of the third decimal, the most that writing three decimals rounds away.
    EXPECT_NEAR(db_fieldval(table, shares, 'N')->number, r.shares, 5e-4) << i;
    EXPECT_EQ(db_fieldval(table, bought, 'D')->day, r.y ? chrono_day(r.y, r.m, r.d) : 0) << i;
    EXPECT_EQ(db_fieldval(table, held, 'L')->flag, r.held ? 1 : 0);
    EXPECT_EQ(db_fieldval(table, notes, 'M')->memo_block, blocks[i]);
  }
  EXPECT_EQ(i, rows.size());
  EXPECT_EQ(live, 51);
  db_close(table);
}

}  // namespace

}  // namespace dbase
