// Expressions on the current record of a table: field values, the record
// functions and the alias arrow.
#include <gtest/gtest.h>

#include "dbase/expr/tests/expr_support.h"
#include "dbase/table/tests/table_support.h"

namespace dbase {

namespace {

// The field widths add up to 37 (10+8+8+1+10), and the deletion flag byte makes the 38 that
// RECSIZE() gives below.
testdbf::Table sample() {
  testdbf::Table t;
  t.fields = {
      {"NAME", 'C', 10}, {"PRICE", 'N', 8, 2}, {"PDATE", 'D', 8}, {"ACTIVE", 'L', 1}, {"NOTES", 'M', 10}};
  // The leading bool is the deletion mark, so DELETED() differs between the two records; the
  // second also has an all-blank date.
  t.records = {{false, {"Smith", testdbf::num(12.5, 8, 2), "19950228", "T", testdbf::memo_ref(3)}},
               {true, {"Jones", testdbf::num(-3, 8, 2), "        ", "F", ""}}};
  return t;
}

using testexpr::Case;

TEST(ExprTable, FieldsAndRecordFunctions) {
  testsupport::ScratchDir dir;
  DbTable* t = db_open(testdbf::write_table(dir, "prices.dbf", sample()), 0);
  // These hold for record 1, where the table stands after opening. NAME keeps its padding to 10
  // characters: `=` accepts the prefix 'Smi', while `==` rejects the unpadded 'Smith'.
  const Case first[] = {
      {"NAME", "C:[Smith     ]"},
      {"name", "C:[Smith     ]"},
      {"TRIM(NAME)+'!'", "C:[Smith!]"},
      {"PRICE*2", "N:25"},
      {"DTOS(PDATE)", "C:[19950228]"},
      {"ACTIVE", "L:T"},
      {"NOTES", "M:3"},
      {"TYPE('NOTES')", "C:[M]"},
      {"RECNO()", "N:1"},
      {"RECCOUNT()", "N:2"},
      {"RECSIZE()", "N:38"},
      {"FIELD(2)", "C:[PRICE]"},
      {"FIELD(6)", "C:[]"},
      {"FIELD(0)", "C:[]"},
      {"TYPE('PRICE')", "C:[N]"},
      {"TYPE('NOPE')", "C:[U]"},
      {"NOPE", "E:12C2"},
      {"DELETED()", "L:F"},
      {"PRICE->PRICE", "N:12.5"},
      {"NAME->PRICE", "E:4002"},
      {"NAME = 'Smi'", "L:T"},
      {"NAME == 'Smith'", "L:F"},
      {"EVAL('PRICE+1')", "N:13.5"},
      {"NAME+NAME+NAME", "C:[Smith     Smith     Smith     ]"},
  };
  testexpr::expect_cases(first, t);
  // Fields are read from the current record, so this move must come before the second set of
  // cases.
  db_go(t, 2, kDbGoAbsolute);
  const Case second[] = {
      {"PRICE", "N:-3"},    {"PDATE", "D:blank"}, {"ACTIVE", "L:F"},
      {"DELETED()", "L:T"}, {"RECNO()", "N:2"},   {"PDATE = CTOD('  /  /  ')", "L:T"},
  };
  testexpr::expect_cases(second, t);
  // Reached even after a mismatch, since EXPECT_EQ does not end the test.
  db_close(t);
}

}  // namespace

}  // namespace dbase
