/*
 * Reads an open dBASE table through the library's field, scatter and positioning calls, and builds
 * the small table that other targets work on. For each record the reader moves there, checks each
 * field's place and name before using them, compares character values with the field's length,
 * then scatters the record. Broken rules end in fail, while library exceptions pass through to the
 * caller.
 */
#include "fuzz/dbf_support.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbase/table/field.h"
#include "fuzz/fuzz_support.h"
#include "testsupport/dbf_writer.h"

using namespace dbase;

namespace fuzz {

namespace {

constexpr std::uint8_t kCanary = 0xA5;

// A field the table opened with lies inside its record, and its name ends
// inside its room.
void check_field(const DbTable* t, const DbField& field) {
  // The search is bounded by the array, and it comes first because the later messages and
  // db_fieldnum read the name as a terminated string.
  if (!std::memchr(field.name, 0, sizeof field.name)) fail("dbf_table", "a field name without its end");
  // A field may end exactly at the record's end: offset 11 with length 8 fits a record of 19.
  if (field.offset + field.length > db_reclen(t))
    fail("dbf_table", std::string("field ") + field.name + " reaches past its record");
}

// A character value is the field's bytes and no more.
void check_value(const DbField& field, const DbFieldValue* v) {
  if (!v || v->type != kDbCharacter) return;
  // The text may be shorter than the field, but the reported length must equal the field's full
  // width.
  if (!v->text || std::strlen(v->text) > field.length || v->length != field.length)
    fail("dbf_table", std::string("the text of field ") + field.name + " is not its field's");
}

}  // namespace

void read_whole_table(DbTable* t, unsigned max_records) {
  // A canary byte after the scatter layout: nothing is written past it.
  std::vector<std::uint8_t> image(db_scatter_size(t) + 1);
  const std::uint32_t count = db_reccount(t);
  for (std::uint32_t r = 1; r <= count && r <= max_records; ++r) {
    db_go(t, r, kDbGoAbsolute);
    db_deleted(t);
    for (int f = 0; f < db_fields(t); ++f) {
      const DbField field = db_field(t, f);
      check_field(t, field);
      db_fieldnum(t, field.name);
      const char type = field.type;
      if (type == 'C' || type == 'N' || type == 'D' || type == 'L' || type == 'M')
        check_value(field, db_fieldval(t, f, 0));
    }
    // Set again for each record, since the buffer is reused; db_scatter is told the size without
    // this byte.
    image.back() = kCanary;
    db_scatter(t, image.data(), image.size() - 1);
    if (image.back() != kCanary) fail("dbf_table", "db_scatter wrote past its layout");
  }
  if (count == 0) return;
  db_go(t, 0, kDbGoFromEnd);
  db_recdata(t);
  // With a single record this step leaves the table before its start, so the move to record 1 must
  // precede the next db_recdata.
  db_go(t, -1, kDbGoRelative);
  db_go(t, 1, kDbGoAbsolute);
  db_recdata(t);
}

void write_names_table() {
  testdbf::Table t;
  t.memo = true;
  t.fields = {{"NAME", 'C', 10}, {"PRICE", 'N', 8, 2}, {"PDATE", 'D', 8}, {"OK", 'L', 1}, {"NOTE", 'M', 10}};
  testdbf::MemoFile memo;
  // Three names share the prefix SM and one is empty, which gives searches near matches and a
  // blank key.
  const char* const names[] = {"SMITH", "SMALL", "JONES", "BROWN", "ADAMS",    "N001",
                               "N017",  "N005",  "ZED",   "",      "SMITHERS", "N003"};
  int i = 0;
  for (const char* name : names) {
    const long block = memo.add(std::string("memo of ") + name);
    // For i = 4 this gives ADAMS, deleted, price 28 % 23 + 0.25 = 5.25, dated 14 May 1995, F. Days
    // run from 10 to 21, valid in any month.
    t.records.push_back(
        {i == 4,
         {name, testdbf::num((i * 7) % 23 + 0.25, 8, 2), testdbf::date(1995, 1 + i % 12, 10 + i),
          i % 2 ? "T" : "F", testdbf::memo_ref(block)}});
    ++i;
  }
  write_file("names.dbf", testdbf::table_bytes(t));
  write_file("names.dbt", memo.bytes);
}

}  // namespace fuzz
