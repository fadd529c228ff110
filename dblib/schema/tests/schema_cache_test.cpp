/*
 * Exercises the schema record cache from both sides: the pool is asked directly for a packed id,
 * and the record file is watched through its call counter. A get reads a record, or makes one for
 * an absent key, and leaves a lock on it. An unlock or release gives that lock back, and a free or
 * drop can then remove the record, so the calls have to come in that order. The first fixture
 * works on a started sample schema, the second on one where nothing has been started. Seams and
 * log lines show effects that return values do not.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dblib/pool/chunk.h"
#include "dblib/pool/pool_seams.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/recfile/bt_ops.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_entries.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "platform/dos/le_bytes.h"
#include "testsupport/schema_test_support.h"

namespace dblib {
namespace {

using schematest::SampleSchemaTest;
using schematest::SchemaTest;

class SchemaCacheTest : public SampleSchemaTest {
 protected:
  Chunk* pool() { return schema_state().record_pool; }
  // Looks in the pool by packed id instead of calling DMGetSchema, so the question itself neither
  // loads a record nor adds a lock to it.
  bool cached(std::int16_t kind, std::int16_t number, std::int16_t subtype) {
    return find_sub_chunk(pool(), dmSchemaType(kind, number, subtype)) != nullptr;
  }
};

// The pointer from DMGetSchema stands on the kind word, 4 bytes into the stored record. After the
// three key words come zeros up to byte 558, which is the 562 bytes of kind 9040 less those 4. The
// record made for the absent key stays cached after the unlock, so the second get leaves the
// counter where it was.
TEST_F(SchemaCacheTest, AnAbsentRecordReadTwiceCostsOneRecordManagerCall) {
  std::int32_t before = bt_call_counter();
  std::uint8_t* a = DMGetSchema(9040, 13070, 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(bt_call_counter(), before + 1);
  EXPECT_EQ(le::get_i16(a - 4), 0);  // class word of a record made for an absent key
  EXPECT_EQ(le::get_i16(a), 9040);
  EXPECT_EQ(le::get_i16(a + 2), 13070);
  EXPECT_EQ(le::get_i16(a + 4), 1);
  for (int i = 6; i < 558; ++i) ASSERT_EQ(a[i], 0) << i;
  DMUnlockSchema(9040, 13070, 1);
  std::uint8_t* b = DMGetSchema(9040, 13070, 1);
  EXPECT_EQ(bt_call_counter(), before + 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(le::get_i16(b + 2), 13070);
  DMUnlockSchema(9040, 13070, 1);
}

// With the file closed the read fails for a reason other than a missing key. An empty record made
// here, as for an absent key, could later be written over the stored class, so the get returns
// null and leaves nothing in the pool.
TEST_F(SchemaCacheTest, AReadFailureOtherThanNotFoundCachesNothing) {
  bt_close("_Schema.btr");
  EXPECT_EQ(DMGetClass(3070), nullptr);
  EXPECT_EQ(errors_with_code(0), 1);
  EXPECT_FALSE(cached(9010, 3070, 0));
  // A write-back of the class cannot have destroyed anything either.
  EXPECT_EQ(DMUpdateAttribute(3070, AttributeEntry{1, 0, 0, 0, 0}), 0);
}

// Stores 300 bytes directly through the record manager under kind 9020, whose records are read as
// 50 bytes. The get has to fail instead of handing out a record cut short.
TEST_F(SchemaCacheTest, AStoredRecordLongerThanItsKindIsReportedNotCached) {
  std::uint8_t rec[300] = {};
  le::put_i16(rec, 9999);
  le::put_i16(rec + schema::kRecKindOff, 9020);
  le::put_i16(rec + schema::kRecNumberOff, 8);
  le::put_i16(rec + schema::kRecSubtypeOff, 1);
  ASSERT_EQ(bt_insert(schema_state().schema_slot, rec, sizeof rec), 0);
  EXPECT_EQ(DMGetSchema(9020, 8, 1), nullptr);
  EXPECT_EQ(errors_with_code(0), 1);
  EXPECT_FALSE(cached(9020, 8, 1));
}

TEST_F(SchemaCacheTest, MemberImportEvictsFromItsLockedListBeforeEachAllocation) {
  set_profile(Profile::MemberImport);
  int evictions = 0;
  // The seam refuses to evict and only counts, which shows one eviction attempt for the allocation
  // of the first get and none for the cached second get. Both gets lock the record, hence the two
  // releases.
  pool_seams().evict_locked_chunk = [&](Chunk*) {
    ++evictions;
    return false;
  };
  ASSERT_NE(DMGetClass(3070), nullptr);
  EXPECT_EQ(evictions, 1);
  ASSERT_NE(DMGetClass(3070), nullptr);  // cached: no allocation
  EXPECT_EQ(evictions, 1);
  DMReleaseClass(3070);
  DMReleaseClass(3070);
  // The seam refers to a local counter, so it is removed before the test body ends.
  pool_seams().evict_locked_chunk = nullptr;
}

// A write takes the full write size of a kind from the cached record, so a smaller chunk would be
// read past its end. The chunk may be larger: kind 9030 is read with 2002 bytes but written with
// 12.
TEST_F(SchemaCacheTest, RecordsHandedOutAreBackedByTheirWriteSize) {
  struct {
    std::int16_t kind, number, subtype;
  } const cases[] = {{9010, 3070, 0}, {9010, 4321, 0}, {9000, 1, 0},
                     {9030, 2, 3},    {9040, 1, 1},    {9050, 3, 4}};
  for (const auto& c : cases) {
    ASSERT_NE(DMGetSchema(c.kind, c.number, c.subtype), nullptr);
    EXPECT_GE(chunk_data_size(pool(), dmSchemaType(c.kind, c.number, c.subtype)), SchemaBufferSize(c.kind))
        << c.kind;
    DMUnlockSchema(c.kind, c.number, c.subtype);
  }
}

// Two things save a record from the purge: being of kind 9000, even when unlocked, or being
// locked, as class 3070 is here. The unlocked records of the other kinds go.
TEST_F(SchemaCacheTest, PurgeKeepsTypeRecordsAndLockedRecords) {
  ASSERT_NE(DMGetType(1, 0), nullptr);
  DMUnlockType(1, 0);
  ASSERT_NE(DMGetClass(3070), nullptr);  // stays locked
  ASSERT_NE(DMGetClass(3080), nullptr);
  DMReleaseClass(3080);
  ASSERT_NE(DMGetScreen(13070, 1), nullptr);
  DMUnlockScreen(13070, 1);
  ASSERT_NE(DMGetLocate(3070, -1), nullptr);
  DMUnlockLocate(3070, -1);
  ASSERT_NE(DMGetSchema(9020, 1, 1), nullptr);
  DMUnlockSchema(9020, 1, 1);
  ASSERT_NE(DMGetSchema(9030, 1, 1), nullptr);
  DMUnlockSchema(9030, 1, 1);
  EXPECT_EQ(PurgeSchemaCache(), 0);
  EXPECT_TRUE(cached(9000, 1, 0));
  EXPECT_TRUE(cached(9010, 3070, 0));
  EXPECT_FALSE(cached(9010, 3080, 0));
  EXPECT_FALSE(cached(9040, 13070, 1));
  EXPECT_FALSE(cached(9050, 3070, -1));
  EXPECT_FALSE(cached(9020, 1, 1));
  EXPECT_FALSE(cached(9030, 1, 1));
  DMReleaseClass(3070);
}

TEST_F(SchemaCacheTest, UpdateOfAnAbsentRecordInsertsIt) {
  std::uint8_t* s = DMGetScreen(13080, 2);
  ASSERT_NE(s, nullptr);
  le::put_i16(s + schema::kScrFieldCountOff, 3);
  le::put_i16(s + schema::kScrOffsetOff + 4, 118);
  // The screen pointer stands on the number word, and UpdateSchemaRecord wants the kind word 2
  // bytes before it.
  EXPECT_EQ(UpdateSchemaRecord(s - 2), 1);
  DMUnlockScreen(13080, 2);
  DMFreeScreen(13080, 2);
  EXPECT_FALSE(cached(9040, 13080, 2));
  std::int32_t before = bt_call_counter();
  s = DMGetScreen(13080, 2);
  ASSERT_NE(s, nullptr);
  // One more record manager call proves that the record came from the file and not from the pool.
  // Its class word, 6 bytes before the screen pointer, is now 9999, where a record made for an
  // absent key has 0.
  EXPECT_EQ(bt_call_counter(), before + 1);
  EXPECT_EQ(le::get_i16(s - 6), 9999);
  EXPECT_EQ(le::get_i16(s + schema::kScrFieldCountOff), 3);
  EXPECT_EQ(le::get_i16(s + schema::kScrOffsetOff + 4), 118);
  // A second update rewrites the stored record.
  le::put_i16(s + schema::kScrFieldCountOff, 4);
  EXPECT_EQ(UpdateSchemaRecord(s - 2), 1);
  DMUnlockScreen(13080, 2);
  DMFreeScreen(13080, 2);
  s = DMGetScreen(13080, 2);
  EXPECT_EQ(le::get_i16(s + schema::kScrFieldCountOff), 4);
  DMUnlockScreen(13080, 2);
  // Inserting it again is refused by the unique key.
  std::uint8_t copy[562 - 4];
  std::memcpy(copy, s - 2, sizeof copy);
  EXPECT_EQ(InsertSchemaRecord(copy), 0);
}

// A refused text must change nothing: no class files are closed and no type record enters the
// pool. When both texts are too long, both are reported. The limits of 31 and 63 characters are
// tested from both sides.
TEST_F(SchemaCacheTest, SetTypeRefusesTextsThatDoNotFitAndKeepsTheRecordLocked) {
  int closes = 0;
  schema_seams().close_class_files = [&] { ++closes; };
  const std::string name31(31, 'n'), path63(63, 'p');
  // Each refusal says which field and what it holds.
  clear_log();
  EXPECT_EQ(DMSetType(3, 0, std::string(32, 'n'), "C:\\", 1), 0);
  EXPECT_EQ(log_lines(), std::vector<std::string>{
                             "DMSetType(3,0): name of 32 characters refused: the field holds at most 31"});
  clear_log();
  EXPECT_EQ(DMSetType(3, 0, "Research", std::string(64, 'p'), 1), 0);
  EXPECT_EQ(log_lines(), std::vector<std::string>{
                             "DMSetType(3,0): path of 64 characters refused: the field holds at most 63"});
  clear_log();
  EXPECT_EQ(DMSetType(3, 0, std::string(40, 'n'), std::string(70, 'p'), 1), 0);
  EXPECT_EQ(log_lines().size(), 2u);
  EXPECT_EQ(closes, 0);
  EXPECT_FALSE(cached(9000, 3, 0));
  ASSERT_EQ(DMSetType(3, 0, name31, path63, 7), 1);
  EXPECT_EQ(closes, 1);
  // DMSetType leaves its own lock on the record. The gets below are each paired with an unlock, so
  // that first lock stays.
  EXPECT_EQ(chunk_lock_count(pool(), dmSchemaType(9000, 3, 0)), 1);
  TypeRecord t = decode_type(DMGetType(3, 0));
  EXPECT_EQ(t.type, 3);
  EXPECT_EQ(t.value, 7);
  EXPECT_EQ(t.name, name31);
  EXPECT_EQ(t.path, path63);
  DMUnlockType(3, 0);

  clear_log();
  // The count limits the text before its length is checked: 70 characters with a count of 64 are
  // refused as 64. With a count of 12 below, the path is cut to its first 12 characters and fits.
  EXPECT_EQ(DMSetTypePath(3, 0, std::string(70, 'q'), 64), 0);
  EXPECT_EQ(log_lines(),
            std::vector<std::string>{
                "DMSetTypePath(3,0): path of 64 characters refused: the field holds at most 63"});
  EXPECT_EQ(decode_type(DMGetType(3, 0)).path, path63);
  DMUnlockType(3, 0);
  EXPECT_EQ(DMSetTypePath(3, 0, "D:\\RESEARCH\\DATA\\", 12), 1);
  EXPECT_EQ(decode_type(DMGetType(3, 0)).path, "D:\\RESEARCH\\");
  DMUnlockType(3, 0);
}

TEST_F(SchemaCacheTest, ALockedTypeRecordIsNotFreed) {
  ASSERT_NE(DMGetType(2, 0), nullptr);
  DMFreeType(2, 0);
  EXPECT_TRUE(cached(9000, 2, 0));
  auto lines = log_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "DM: WARNING: DMFreeType(2,0): chunk is locked");
  DMUnlockType(2, 0);
  DMFreeType(2, 0);
  EXPECT_FALSE(cached(9000, 2, 0));
}

// DMGetIndex locks the class record that contains the index. The test does not give this lock
// back, yet the class is gone after DMForgetClass, and the flat layer is told once, with subtype
// 0.
TEST_F(SchemaCacheTest, ForgetClassDropsItAndTellsTheFlatLayer) {
  std::vector<std::pair<int, int>> flats;
  schema_seams().forget_flat_class = [&](std::int16_t c, std::int16_t s) { flats.emplace_back(c, s); };
  ASSERT_NE(DMGetIndex(3070, 1), nullptr);  // one hold of an index
  DMForgetClass(3070);
  EXPECT_FALSE(cached(9010, 3070, 0));
  ASSERT_EQ(flats.size(), 1u);
  EXPECT_EQ(flats[0], std::make_pair(3070, 0));
}

// Under this profile DMDropClass leaves even an unlocked class cached, while DMFreeLocate still
// removes its record.
TEST_F(SchemaCacheTest, MemberImportFreesOnlyScreenAndLocateRecords) {
  set_profile(Profile::MemberImport);
  ASSERT_NE(DMGetClass(3070), nullptr);
  DMReleaseClass(3070);
  DMDropClass(3070);
  EXPECT_TRUE(cached(9010, 3070, 0));
  ASSERT_NE(DMGetLocate(3070, 0), nullptr);
  DMUnlockLocate(3070, 0);
  DMFreeLocate(3070, 0);
  EXPECT_FALSE(cached(9050, 3070, 0));
}

class SchemaCacheSizeTest : public SchemaTest {};

// For the record kinds the size is 256 bytes plus a count times the write size. Two class records
// give 256 + 2 * 2002 = 4260, and the default of 10266 fits five. A negative count acts as 0, "2x"
// is read as 2, and 33 classes would need 66322 and are clamped to 65535. Cache 100 takes its
// value as bytes, with 194 as the least.
TEST_F(SchemaCacheSizeTest, SizesFromTheEnvironment) {
  struct {
    int cache;
    const char* var;
    const char* value;
    int bytes;
  } const cases[] = {
      {100, "VKCH", nullptr, 2048},  {100, "VKCH", "4096", 4096},   {100, "VKCH", "10", 194},
      {100, "VKCH", "70000", 65535}, {9000, "VKCT", nullptr, 688},  {9010, "VKCC", nullptr, 10266},
      {9010, "VKCC", "2", 4260},     {9010, "VKCC", "33", 65535},   {9020, "VKCI", nullptr, 406},
      {9030, "VKCA", nullptr, 616},  {9040, "VKCS", nullptr, 1942}, {9050, "VKCL", nullptr, 2536},
      {9050, "VKCL", "-3", 256},     {9050, "VKCL", "2x", 408},     {1234, "VKCL", nullptr, 0},
  };
  for (const auto& c : cases) {
    dos::set_env(c.var, c.value ? c.value : "");
    EXPECT_EQ(CacheSize(c.cache), c.bytes) << c.cache << " " << (c.value ? c.value : "-");
    dos::set_env(c.var, "");
  }
}

// Before startup the calls answer with null or 0. InsertSchemaRecord and UpdateSchemaRecord take
// the address of the kind word, the class calls that of the number word 2 bytes later.
TEST_F(SchemaCacheSizeTest, NothingWorksBeforeStartup) {
  EXPECT_EQ(DMGetSchema(9010, 1, 0), nullptr);
  EXPECT_EQ(DMGetType(1, 0), nullptr);
  EXPECT_EQ(DMUnlockSchema(9010, 1, 0), 0);
  std::uint8_t rec[2002] = {};
  le::put_i16(rec, 9010);
  EXPECT_EQ(InsertSchemaRecord(rec), 0);
  EXPECT_EQ(UpdateSchemaRecord(rec), 0);
  EXPECT_EQ(DMInsertClass(rec + 2), 0);
  EXPECT_EQ(DMWriteClass(rec + 2), 0);
  EXPECT_EQ(DMGetIndex(1, 1), nullptr);
}

}  // namespace
}  // namespace dblib
