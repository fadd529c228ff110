// Hostile tables: header, record and field lengths at and past every edge,
// field texts that are not what their type says. Opening either refuses the
// file with a library exception or gives a table whose every record and
// field can be read without leaving it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbase/table/field.h"
#include "dbase/table/table.h"
#include "dbase/table/tests/table_support.h"

namespace dbase {

namespace {

using testdbf::Table;

// Opens the table and reads every field of every record, by value and by
// scatter; the code of a raise, or 0.
XErrorCode ReadAll(const std::string& path) {
  return testdbf::code_of([&] {
    DbTableOwner owner(db_open(path, 0));
    DbTable* t = owner.get();
    std::vector<std::uint8_t> image(db_scatter_size(t) + 1);
    for (std::uint32_t r = 1; r <= db_reccount(t) && r <= 50; ++r) {
      db_go(t, r, kDbGoAbsolute);
      db_deleted(t);
      for (int f = 0; f < db_fields(t); ++f) {
        const char type = db_field(t, f).type;
        if (type == 'C' || type == 'N' || type == 'D' || type == 'L' || type == 'M') db_fieldval(t, f, 0);
      }
      db_scatter(t, image.data(), image.size());
    }
    owner.close();
  });
}

TEST(TableDamage, HeaderAndRecordLengthsAtTheEdges) {
  testsupport::ScratchDir dir;
  const int header_lengths[] = {-1, 0, 1, 31, 32, 33, 63, 64, 65, 96, 97, 98, 0x7FFF, 0x8000, 0xFFFF};
  const int record_lengths[] = {-1, 0, 1, 2, 5, 6, 7, 0xFFFF};
  const long record_counts[] = {-1, 0, 1, 0x7FFFFFFE, 0x7FFFFFFF, 0xFFFFFFFF};
  for (int h : header_lengths) {
    for (int r : record_lengths) {
      for (long n : record_counts) {
        Table t = testdbf::small_table();
        t.header_length = h;
        t.record_length = r;
        t.record_count = n;
        const std::string path = testdbf::write_table(dir, "t.dbf", t);
        SCOPED_TRACE(testing::Message() << h << " " << r << " " << n);
        const XErrorCode code = ReadAll(path);
        // the table as written opens; the rest open or are refused, and
        // never read or write outside what they hold (checked by the
        // sanitizers)
        if (h == -1 && r == -1 && n == -1) {
          EXPECT_EQ(code, 0);
        }
      }
    }
  }
}

TEST(TableDamage, FieldsAtTheEdges) {
  testsupport::ScratchDir dir;
  struct Case {
    const char* what;
    std::vector<testdbf::Field> fields;
    std::vector<std::string> values;
  };
  std::vector<testdbf::Field> many;
  std::vector<std::string> many_values;
  for (int i = 0; i < 250; ++i) {
    many.push_back({"F" + std::to_string(i), "CNDLM"[i % 5], 255});
    many_values.push_back(std::string(255, "9e.-+ "[i % 6]));
  }
  Case cases[] = {
      {"widths of 0",
       {{"C0", 'C', 0}, {"N0", 'N', 0}, {"D0", 'D', 0}, {"L0", 'L', 0}, {"M0", 'M', 0}},
       {"", "", "", "", ""}},
      {"widths of 255",
       {{"C", 'C', 255}, {"N", 'N', 255}, {"D", 'D', 255}, {"L", 'L', 255}, {"M", 'M', 255}},
       {std::string(255, 'x'), std::string(255, '9'), std::string(255, '9'), std::string(255, 'T'),
        std::string(255, '9')}},
      {"numbers that are not numbers",
       {{"A", 'N', 10}, {"B", 'N', 10}, {"C", 'N', 10}, {"D", 'N', 10}, {"E", 'N', 10}, {"F", 'N', 10}},
       {"nan", "inf", "-inf", "1e999", "-1e-999", "0x1p3"}},
      {"dates and memo numbers that are not",
       {{"A", 'D', 8}, {"B", 'D', 8}, {"C", 'D', 3}, {"M", 'M', 10}, {"N", 'M', 10}, {"O", 'M', 2}},
       {"99999999", "-1-1-1-1", "199", "-999999999", "4294967295", "99"}},
      {"names without a NUL and odd types",
       {{"ABCDEFGHIJK", 'C', 3}, {"X", 'Q', 4}, {"Y", '\0', 2}, {"Z", 'C', 1}},
       {"abc", "wxyz", "12", "z"}},
      {"250 fields of 255", many, many_values},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table t;
    t.fields = c.fields;
    t.records = {{false, c.values}, {true, c.values}};
    const std::string path = testdbf::write_table(dir, "f.dbf", t);
    dir.write("f.dbt", testdbf::MemoFile().bytes);
    EXPECT_EQ(ReadAll(path), 0);
  }
}

}  // namespace

}  // namespace dbase
