/*
 * Compares the log lines DumpClass writes for classes of known layout, in the long texts and in
 * the short ones of MemberImport. The dump goes from the class to its attributes and then to its
 * indexes, each followed by its segments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dblib/schema/schema_dump.h"
#include "dblib/schema/schema_entries.h"
#include "dblib/schema/schema_records.h"
#include "testsupport/schema_test_support.h"

namespace dblib {
namespace {

using schematest::SampleSchemaTest;

class SchemaDumpTest : public SampleSchemaTest {};

// The segment line shows the ten-character attribute as 10 elements of one byte.
TEST_F(SchemaDumpTest, DumpsAClassLineForLine) {
  DumpClass(3130);
  const std::vector<std::string> expected = {
      "Class:  3130 ObjType: Structure  ClassLen:   48 Type:  1 SubType: 0",
      "\tCharacter     1 0    0   10 1 [ 10][  0]",
      "\tCharacter     2 0   10   30 1 [ 30][  0]",
      "\t   Double     3 4   40    8 0 [  0][  0]",
      "Index Count:  1",
      "Index:     1 Unique: 1",
      "Segment: type 0 offset    0 count   10 len    1",
  };
  EXPECT_EQ(log_lines(), expected);
  // A count of 0 shows that the dump gave back its hold on the class record.
  EXPECT_EQ(chunk_lock_count(schema_state().record_pool, dmSchemaType(9010, 3130, 0)), 0);
}

TEST_F(SchemaDumpTest, MemberImportDumpsTheShortTexts) {
  set_profile(Profile::MemberImport);
  DumpClass(3115);
  const std::vector<std::string> expected = {
      "CLASS:  3115 Structure    40  1 0",
      "\tINT     1 1    0    2 0 [  0][  0]",
      "\tINT     2 1    2    2 0 [  0][  0]",
      "\tCHR     3 0    4   30 1 [ 30][  0]",
      "\tLON     4 2   34    4 0 [  0][  0]",
      "Indexes:  2",
      "    1 1",
      "SEG: 1    0    1    2",
      "SEG: 1    2    1    2",
      "    2 0",
      "SEG: 0    4   30    1",
  };
  EXPECT_EQ(log_lines(), expected);
}

TEST_F(SchemaDumpTest, AClassWithoutEntriesShowsTwoLinesAndTypeSevenIsNamed) {
  ClassRecord c;
  c.cls = 4100;
  c.object_type = 8;
  c.record_length = 12;
  c.type = 2;
  c.default_subtype = 1;
  // 1996 bytes are the 2002 of a class record less the six ahead of the class number.
  std::uint8_t b[1996];
  ASSERT_TRUE(encode_class(b, c));
  ASSERT_EQ(DMInsertClass(b), 1);
  // Drops whatever the insert logged, so that the dump alone is compared.
  clear_log();
  DumpClass(4100);
  const std::vector<std::string> bare = {
      "Class:  4100 ObjType: Union      ClassLen:   12 Type:  2 SubType: 1",
      "Index Count:  0",
  };
  EXPECT_EQ(log_lines(), bare);
  EXPECT_STREQ(attribute_type_name(7), "Object");
  // The name follows the profile in force at the time of the call.
  set_profile(Profile::MemberImport);
  EXPECT_STREQ(attribute_type_name(7), "OBJ");
}

}  // namespace
}  // namespace dblib
