/*
 * Takes the schema through its whole life. Raw files are written, DMStartup builds _Schema.btr
 * from them or opens the one that is there, and DMShutdown closes it and clears the shared state.
 * Builds made under different conditions are compared as text read through the cache. A test that
 * wants a rebuild has to shut down and remove _Schema.btr first, because an existing file is used
 * without looking at the raw ones. The failure tests check that neither pools nor a half-built
 * file remain.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dblib/pool/chunk.h"
#include "dblib/recfile/bt_ops.h"
#include "dblib/schema/raw_schema.h"
#include "dblib/schema/schema_file.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "platform/dos/le_bytes.h"
#include "testsupport/sample_schema.h"
#include "testsupport/schema_test_support.h"

namespace dblib {
namespace {

using schematest::SchemaTest;

class SchemaStartupTest : public SchemaTest {
 protected:
  // Writes the three raw files of the sample schema, either grouped or with their records
  // interleaved.
  void write_raw(bool interleave = false) { ASSERT_EQ(sampleschema::write_sample_schema("", interleave), 0); }

  // Every class, attribute and index entry of the cached schema, as text.
  std::string schema_text() {
    // The text has classes in sample order and entries in table order, so two schemas compare
    // equal only if the order of the entries matches too. Each class is decoded into a copy and
    // released within its round. At most one record is locked by this function at a time, which
    // lets it run in very small pools.
    std::string out;
    for (const auto& c : sampleschema::sample_classes()) {
      std::uint8_t* rec = DMGetClass(c.record.cls);
      if (!rec) return "no class " + std::to_string(c.record.cls);
      ClassRecord r = decode_class(rec);
      out += std::to_string(r.cls) + " " + r.file_name + " " + std::to_string(r.record_length) + " " +
             std::to_string(r.attribute_count) + " " + std::to_string(r.index_count) + " " +
             std::to_string(r.record_number_attribute) + "\n";
      for (int i = 0; i < r.attribute_count; ++i)
        out +=
            " a" + std::to_string(r.attributes[i].id) + " " + std::to_string(r.attributes[i].locator) + "\n";
      for (int i = 0; i < r.index_count; ++i) {
        out += " i" + std::to_string(r.indexes[i].id) + " " + std::to_string(r.indexes[i].key_bits);
        for (auto s : r.indexes[i].segments) out += " " + std::to_string(s);
        out += "\n";
      }
      DMReleaseClass(c.record.cls);
    }
    return out;
  }
};

TEST_F(SchemaStartupTest, BuildsTheSchemaFromTheRawFilesAndStartsAgainFromIt) {
  write_raw();
  ASSERT_EQ(DMStartup(), 1);
  EXPECT_TRUE(scratch.exists("_Schema.btr"));
  EXPECT_FALSE(scratch.exists("_Schema.new"));
  // The stream after the check is evaluated only on failure, when a first error exists.
  EXPECT_EQ(errors.size(), 0u) << errors[0].code << " " << errors[0].routine << " " << errors[0].values;
  // The progress box: opened, one step per record, closed.
  const auto all = sampleschema::sample_classes();
  std::size_t records = 0;
  for (const auto& c : all) records += 1 + c.attributes.size() + c.indexes.size();
  // Each raw record, whether class, attribute or index, gives one step, and the opening and
  // closing of the box add the other two.
  ASSERT_EQ(boxes.size(), records + 2);
  EXPECT_EQ(boxes.front(), "1:** Initializing Schema **\nClass:    -1 Attribute:    -1 Index:    -1");
  EXPECT_EQ(boxes[1], "2:** Initializing Schema **\nClass:  3070 Attribute:    -1 Index:    -1");
  EXPECT_EQ(boxes.back(), "3:** Initializing Schema **\nClass:    -1 Attribute:    -1 Index:    -1");
  std::string first = schema_text();
  EXPECT_EQ(DMShutdown(), 0);
  EXPECT_EQ(bt_find_file("_Schema.btr"), -1);

  // Raw files gone: the built file is used as it is.
  dos::remove("_Class.raw");
  dos::remove("_Attribu.raw");
  dos::remove("_Index.raw");
  boxes.clear();
  ASSERT_EQ(DMStartup(), 1);
  // No progress box means that no build took place: the schema came from the file left by the
  // first run.
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(schema_text(), first);
  EXPECT_EQ(DMShutdown(), 0);
  // After shutdown no file slot may remain in use, whichever file it was opened for.
  for (int s = 0; s < kBtSlots; ++s) EXPECT_EQ(bt_slots()[s].operation, kBtFree) << s;
}

TEST_F(SchemaStartupTest, ReadsEveryClassIndexAndAttributeBackAsTheyWentIn) {
  write_raw();
  ASSERT_EQ(DMStartup(), 1);
  for (const auto& c : sampleschema::sample_classes()) {
    std::uint8_t* rec = DMGetClass(c.record.cls);
    ASSERT_NE(rec, nullptr);
    ClassRecord r = decode_class(rec);
    EXPECT_EQ(r.file_name, c.record.file_name);
    EXPECT_EQ(r.record_length, c.record.record_length);
    EXPECT_EQ(r.type, c.record.type);
    ASSERT_EQ(r.attribute_count, static_cast<int>(c.attributes.size())) << c.record.cls;
    // Entries are compared by position, so the build has to keep the order of the raw records.
    // Type, dims, offset and length are separate raw fields but share one packed locator, which is
    // split for the comparison.
    for (std::size_t i = 0; i < c.attributes.size(); ++i) {
      const auto& raw = c.attributes[i];
      const AttributeEntry& e = r.attributes[i];
      LocatorParts l = split_locator(e.locator);
      EXPECT_EQ(e.id, raw.id);
      EXPECT_EQ(e.nested_class, raw.nested_class);
      EXPECT_EQ(e.dim1, raw.dim1);
      EXPECT_EQ(e.dim2, raw.dim2);
      EXPECT_EQ(l.type, raw.type);
      EXPECT_EQ(l.dims, raw.dims);
      EXPECT_EQ(l.offset, raw.offset);
      EXPECT_EQ(l.length, raw.length);
    }
    ASSERT_EQ(r.index_count, static_cast<int>(c.indexes.size())) << c.record.cls;
    for (std::size_t i = 0; i < c.indexes.size(); ++i) {
      EXPECT_EQ(r.indexes[i].id, c.indexes[i].id);
      EXPECT_EQ(r.indexes[i].key_number(), c.indexes[i].key_number);
      EXPECT_EQ(r.indexes[i].segment_count(), c.indexes[i].segment_count);
      EXPECT_EQ(r.indexes[i].unique(), c.indexes[i].unique != 0);
    }
    DMReleaseClass(c.record.cls);
  }
  // The record-number attribute of 3100 and its segment.
  std::uint8_t* rec = DMGetClass(3100);
  ClassRecord r = decode_class(rec);
  EXPECT_EQ(r.record_number_attribute, 10001);
  // The segment was resolved from an attribute path during the build. It carries the record-number
  // flag because its attribute, 10001, is the one named in the class record.
  KeySegmentParts s = split_key_segment(r.indexes[2].segments[0]);
  EXPECT_TRUE(s.record_number);
  EXPECT_EQ(s.offset, 100);
  DMReleaseClass(3100);
}

TEST_F(SchemaStartupTest, InterleavedRawRecordsGiveTheSameSchemaAsGroupedOnes) {
  write_raw(false);
  ASSERT_EQ(DMStartup(), 1);
  std::string grouped = schema_text();
  DMShutdown();
  // Without this the second start would open the grouped schema again and the interleaved files
  // would go unread.
  dos::remove("_Schema.btr");
  write_raw(true);
  ASSERT_EQ(DMStartup(), 1);
  EXPECT_EQ(schema_text(), grouped);
}

TEST_F(SchemaStartupTest, RecordsAreStoredWithTheirKindsWriteSize) {
  write_raw();
  ASSERT_EQ(DMStartup(), 1);
  // A type and a 9030 record written through the cache.
  std::uint8_t* t = DMGetType(4, 0);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(DMSetTypePath(4, 0, "DATA\\", 64), 1);
  // The type pointer stands on the number word, so 2 is subtracted to reach the kind word.
  // DMGetSchema below already returns the kind word, and its pointer goes to the insert unchanged.
  EXPECT_EQ(UpdateSchemaRecord(t - 2), 1);
  DMUnlockType(4, 0);
  std::uint8_t* a = DMGetSchema(9030, 1, 2);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(InsertSchemaRecord(a), 1);
  DMUnlockSchema(9030, 1, 2);

  int slot = schema_state().schema_slot;
  std::vector<std::uint8_t> buf(4096);
  struct {
    std::int16_t kind, number, subtype;
    int length;
  } const cases[] = {{9010, 3070, 0, 2002}, {9010, 3199, 0, 2002}, {9000, 4, 0, 108}, {9030, 1, 2, 12}};
  for (const auto& c : cases) {
    // The file key is kind, number and subtype as three little-endian words, 6 bytes in all.
    std::uint8_t key[6];
    le::put_i16(key, c.kind);
    le::put_i16(key + 2, c.number);
    le::put_i16(key + 4, c.subtype);
    ASSERT_EQ(bt_get_equal(slot, 0, buf.data(), 4096, key, 6), 0) << c.kind;
    // The 9030 record is stored with 12 bytes, not with the 2002 it is read with. The buffer is
    // larger than either, so the length comes from the record and not from the room given.
    EXPECT_EQ(bt_data_length(slot), c.length) << c.kind;
    // Both written records start with 9999 in the file. The 9030 one was new, since the insert
    // under its unique key succeeded.
    EXPECT_EQ(le::get_i16(buf.data()), 9999);
    EXPECT_EQ(le::get_i16(buf.data() + 2), 0);
  }
}

// The cache pool is 512 bytes plus VKCG times VKCM: one unit gives 7680, so a unit is 7168, and
// the default of 14848 holds two. Two class records instead of five take 3 * 2002 = 6006 from the
// schema pool, 19428 to 13422. In the last row the three settings take off 1854, 432 and 10010,
// which leaves 7132.
TEST_F(SchemaStartupTest, PoolSizesFollowTheEnvironment) {
  struct {
    std::vector<std::pair<const char*, const char*>> env;
    std::uint32_t schema, cache;
  } const cases[] = {
      {{}, 19428, 14848},
      {{{"VKCC", "2"}, {"VKCG", "1"}}, 13422, 7680},
      // Counts too large for 16 bits are clamped, each and in the sums.
      {{{"VKCC", "40"}}, 65535, 14848},
      {{{"VKCG", "9"}, {"VKCM", "9000"}}, 19428, 65535},
      // Negative and tiny settings keep a header and a unit in every pool.
      {{{"VKCH", "-5"}, {"VKCT", "0"}, {"VKCC", "0"}}, 7132, 14848},
  };
  for (const auto& c : cases) {
    // Settings last beyond a row, so all the cache variables are reset before the row applies its
    // own.
    for (const char* v : schematest::kCacheVariables) dos::set_env(v, "");
    for (const auto& [k, v] : c.env) dos::set_env(k, v);
    StartupSizes z = startup_sizes();
    EXPECT_EQ(z.schema, c.schema) << (c.env.empty() ? "" : c.env[0].first);
    EXPECT_EQ(z.cache, c.cache);
    EXPECT_GE(z.object_pages, 194u);
    // Must hold for the clamped rows as well: when the total is limited to 65535, the parts have
    // to shrink with it.
    EXPECT_EQ(z.schema, z.records + z.object_pages + 926);
  }
  for (const char* v : schematest::kCacheVariables) dos::set_env(v, "");
  dos::set_env("VKCG", "9");
  dos::set_env("VKCM", "9000");
  set_profile(Profile::MemberImport);
  // This profile does not clamp the cache pool: 9 * 9000 + 512 = 81512 is more than 65535 and
  // comes back whole.
  EXPECT_EQ(startup_sizes().cache, 9u * 9000 + 512);
  EXPECT_EQ(startup_sizes().records, 16454u + 10240);
}

// Goes beyond the size arithmetic and shows that pools of the clamped sizes can really be
// allocated and set up.
TEST_F(SchemaStartupTest, StartsWithTheClampedSizes) {
  write_raw();
  dos::set_env("VKCC", "40");
  dos::set_env("VKCG", "30000");
  ASSERT_EQ(DMStartup(), 1);
  EXPECT_EQ(chunk_name(schema_state().record_pool), "SchemaCache:102");
  EXPECT_EQ(chunk_name(schema_state().object_pages), "SchemaCache:100");
  EXPECT_EQ(chunk_name(schema_state().cache_pool), "Cache");
}

TEST_F(SchemaStartupTest, BuildsInSmallPoolsSwappingWhatIsNotHeld) {
  write_raw();
  ASSERT_EQ(DMStartup(), 1);
  const std::string reference = schema_text();
  DMShutdown();
  // deltas' own settings, and smaller ones that make the pool swap.
  for (const char* classes : {"2", "1", "0"}) {
    // Forces a new build in the small pools instead of opening the schema that the previous round
    // left.
    dos::remove("_Schema.btr");
    dos::set_env("VKCC", classes);
    dos::set_env("VKCG", "1");
    errors.clear();
    ASSERT_EQ(DMStartup(), 1) << classes;
    EXPECT_TRUE(errors.empty()) << classes;
    EXPECT_EQ(schema_text(), reference) << classes;
    // Guards the test itself: without a swap, the pool would have been large enough and the round
    // would prove nothing. It has to be read before the shutdown, which clears the pool pointer.
    EXPECT_GT(chunk_swap_outs(schema_state().record_pool), 0) << classes;
    DMShutdown();
  }
}

// The second start comes without a shutdown in between, so it meets an open file and live pools.
// The slot in the shared state must then be the one under which the file is really open.
TEST_F(SchemaStartupTest, ASecondStartupReopensTheSchemaFileAfterTheReset) {
  write_raw();
  ASSERT_EQ(DMStartup(), 1);
  ASSERT_EQ(DMStartup(), 1);
  int slot = schema_state().schema_slot;
  ASSERT_GE(slot, 0);
  EXPECT_EQ(bt_find_file("_Schema.btr"), slot);
  // Drops the class from the cache so that the next get has to read through the reopened slot.
  DMFreeSchema(9010, 3070, 0);
  std::uint8_t* rec = DMGetClass(3070);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(le::get_i16(rec + schema::kClsRecordLengthOff), 400);
  DMReleaseClass(3070);
}

// Each of the three files is needed. They are all written again in every round, because the round
// before removed one. A failed start reports once, leaves no schema file and gives up both pools.
TEST_F(SchemaStartupTest, MissingRawFilesFailTheStartupWithCode112) {
  for (const char* missing : {"_Class.raw", "_Attribu.raw", "_Index.raw"}) {
    write_raw();
    dos::remove(missing);
    errors.clear();
    EXPECT_EQ(DMStartup(), 0) << missing;
    EXPECT_EQ(errors_with_code(112), 1) << missing;
    EXPECT_FALSE(scratch.exists("_Schema.btr"));
    EXPECT_FALSE(schema_state().started);
    EXPECT_EQ(schema_state().schema_pool, nullptr);
    EXPECT_EQ(schema_state().cache_pool, nullptr);
  }
}

TEST_F(SchemaStartupTest, AFailedLoadLeavesNoSchemaFileBehind) {
  write_raw();
  // An index record of eleven segments.
  std::string idx = scratch.read("_Index.raw");
  // The offset within a record is used as an offset in the file, so the first index record is the
  // damaged one. An index has room for ten segments.
  idx[schema::kRawIdxSegCountOff] = 11;
  scratch.write("_Index.raw", idx);
  EXPECT_EQ(DMStartup(), 0);
  EXPECT_GE(errors_with_code(112), 1);
  EXPECT_FALSE(scratch.exists("_Schema.btr"));
  // Neither the final nor the temporary file may stay, or the next start could take an unfinished
  // schema for a finished one.
  EXPECT_FALSE(scratch.exists("_Schema.new"));
  // Mended, the next start builds it.
  write_raw();
  errors.clear();
  EXPECT_EQ(DMStartup(), 1);
  EXPECT_TRUE(errors.empty());
}

TEST_F(SchemaStartupTest, ARawRecordCutShortAtTheEndIsSkipped) {
  write_raw();
  ASSERT_EQ(DMStartup(), 1);
  const std::string whole = schema_text();
  DMShutdown();
  dos::remove("_Schema.btr");
  for (const char* name : {"_Class.raw", "_Attribu.raw", "_Index.raw"}) {
    // The explicit length of 7 below is needed because the bytes include zeros; without it the
    // string would end after three bytes. The tail is shorter than a full record of any of the
    // three files.
    std::string bytes = scratch.read(name);
    // The first 7 bytes of another record of class 4200.
    scratch.write(name, bytes + std::string("\x68\x10\x01\x00\x02\x00\x03", 7));
  }
  ASSERT_EQ(DMStartup(), 1);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(schema_text(), whole);
  std::uint8_t* absent = DMGetClass(4200);
  ASSERT_NE(absent, nullptr);
  EXPECT_EQ(le::get_i16(absent - 6), 0);  // not stored: the record made for an absent key
  DMReleaseClass(4200);
}

// The raw files are present and a build would succeed, but an existing schema file is not
// replaced, even when it cannot be opened. Its contents have to survive the failed start.
TEST_F(SchemaStartupTest, ADamagedSchemaFileIsReportedAndLeftAsItIs) {
  write_raw();
  scratch.write("_Schema.btr", "not a record-manager file");
  EXPECT_EQ(DMStartup(), 0);
  EXPECT_EQ(errors_with_code(112), 1);
  EXPECT_EQ(scratch.read("_Schema.btr"), "not a record-manager file");
  EXPECT_EQ(schema_state().schema_pool, nullptr);
}

TEST_F(SchemaStartupTest, NoMemoryForThePoolsFailsTheStartup) {
  write_raw();
  // All three heap sources are limited, so that none of them can supply the pools; the schema pool
  // alone has 19428 bytes by default.
  dos::heap_set_capacity(dos::HeapSource::Huge, 1000);
  dos::heap_set_capacity(dos::HeapSource::Far, 1000);
  dos::heap_set_capacity(dos::HeapSource::Near, 1000);
  EXPECT_EQ(DMStartup(), 0);
  EXPECT_EQ(errors_with_code(160), 1);
  EXPECT_FALSE(schema_state().started);
  EXPECT_EQ(DMGetClass(3070), nullptr);
  // The null pointer shows that the call looks at the state before it touches the record.
  EXPECT_EQ(InsertSchemaRecord(nullptr), 0);
}

// The pools are dumped to the log under their names, and the file is closed under slot 0.
// Afterwards the record pool is null and the slot is -1, so a later get returns null instead of
// using what is gone.
TEST_F(SchemaStartupTest, ShutdownDumpsThePoolsClosesEveryFileAndCallsTheFlatSeam) {
  write_raw();
  ASSERT_EQ(DMStartup(), 1);
  int flat_closes = 0;
  schema_seams().close_flat_files = [&] { ++flat_closes; };
  clear_log();
  EXPECT_EQ(DMShutdown(), 0);
  EXPECT_EQ(flat_closes, 1);
  auto lines = log_lines();
  bool cache = false, schema = false, closed = false;
  for (const auto& l : lines) {
    // Only the start of a dump is matched, as the rest depends on the contents of the pool. The
    // closing line has to match in full.
    cache |= l.find("dump_chunks(Cache):") != std::string::npos;
    schema |= l.find("dump_chunks(SchemaCache):") != std::string::npos;
    closed |= l == "BT: closing: _Schema.btr (0)";
  }
  EXPECT_TRUE(cache);
  EXPECT_TRUE(schema);
  EXPECT_TRUE(closed);
  EXPECT_EQ(schema_state().record_pool, nullptr);
  EXPECT_EQ(schema_state().schema_slot, -1);
  EXPECT_EQ(DMGetClass(3070), nullptr);
}

}  // namespace
}  // namespace dblib
