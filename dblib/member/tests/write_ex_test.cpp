#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "dblib/member/attribute_path.h"
#include "dblib/member/class_files_ex.h"
#include "dblib/objects/search.h"
#include "platform/dos/dos_file.h"
#include "testsupport/member_db_test_support.h"

namespace dblib {
namespace {

using ext2test::Ext2Test;
using namespace ext2test;

constexpr std::int16_t kCd = 3105;      // fixed-length: bank chars(10) at 0, type i16 at 10; record 56
constexpr std::int16_t kBondRm = 3100;  // 32-bit record-number attribute 10001 at 100; record 104

class WriteExTest : public Ext2Test {
 protected:
  void SetUp() override {
    Ext2Test::SetUp();
    start(Profile::MemberImport);
  }
  // Replaces an object's instance by one of `bytes` data bytes (as the
  // library never makes it), keeping the class word.
  void shrink_instance(ObjectNumber n, std::uint32_t bytes) {
    Chunk* cache = schema_state().cache_pool;
    const std::int16_t cls = DMObjectClass(n);
    free_chunk(cache, n);
    std::uint8_t* p = alloc_chunk_units(cache, n, bytes);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0, chunk_data_size(cache, n));
    le::put_i16(p, cls);
  }
  void put_text(ObjectNumber n, int offset, const char* text) {
    std::uint8_t* p = DMObjectData(n);
    ASSERT_NE(p, nullptr);
    std::memcpy(p + offset, text, std::strlen(text));
    DMUnlockObject(n);
  }
  std::int32_t record_number(ObjectNumber n) {
    auto r = record_of(n, 104);
    return r.empty() ? -99 : le::get_i32(r.data() + 100);
  }
  int records_in(std::int16_t cls) {
    int count = 0;
    for (ObjectNumber n = DMFirst(cls, 1); n >= 0;) {
      ++count;
      ObjectNumber next = DMNext(n, cls, 1);
      DMRelease(n);
      n = next;
    }
    return count;
  }
};

TEST_F(WriteExTest, CreateDefinitionsByClass) {
  struct Case {
    std::int16_t cls;
    std::uint16_t record_length;
    std::uint16_t flags;
  };
  const Case cases[] = {
      {5100, 48, 0xC5}, {5150, 48, 0xC5}, {4800, 88, 0xC5},
      {5500, 94, 0xC5}, {kCd, 60, 0xC4},  {5200, 176, 0xC4},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, classspec::kMaxSpecSize> def{};
    const std::uint8_t* rec = DMGetClass(c.cls);
    ASSERT_NE(rec, nullptr);
    std::array<std::uint8_t, classspec::kMaxSpecSize> plain{};
    const std::size_t n = fill_class_create_spec_ex(rec, def.data());
    EXPECT_EQ(n, fill_class_create_spec(rec, plain.data())) << c.cls;
    DMReleaseClass(c.cls);
    EXPECT_EQ(le::get_u16(def.data() + recmgr::filedef::kRecordLength), c.record_length) << c.cls;
    EXPECT_EQ(le::get_u16(def.data() + recmgr::filedef::kFileFlags), c.flags) << c.cls;
    // Everything else as the fixed-length definition has it.
    for (std::size_t i = recmgr::filedef::kPageSize; i < n; ++i) {
      if (i != recmgr::filedef::kFileFlags && i != recmgr::filedef::kFileFlags + 1) {
        EXPECT_EQ(def[i], plain[i]) << c.cls << " " << i;
      }
    }
  }
}

TEST_F(WriteExTest, CreateMakesAVariableLengthFile) {
  ASSERT_EQ(CreateClassFileEx(0, 5150), 0);
  EXPECT_TRUE(errors.empty());
  // A record of just the fixed part is taken by a variable-length file.
  const int slot = bt_open("setup.btr");
  ASSERT_GE(slot, 0);
  std::array<std::uint8_t, 48> fixed{};
  le::put_i16(fixed.data(), 5150);
  std::memcpy(fixed.data() + 4, "         ", 9);
  EXPECT_EQ(bt_insert(slot, fixed.data(), 48), kBtStatusOk);
  // The fixed-length class refuses a record shorter than its length.
  ASSERT_EQ(CreateClassFileEx(0, kCd), 0);
  const int cd = bt_open("cdrate.btr");
  ASSERT_GE(cd, 0);
  std::array<std::uint8_t, 60> cd_record{};
  EXPECT_EQ(bt_insert(cd, cd_record.data(), 48), kBtStatusDataBufferShort);
}

TEST_F(WriteExTest, ACreatedClassNobodyHoldsLeavesTheCache) {
  // memberimport's pool keeps class records once read; the deltas profile
  // shows the class being forgotten.
  DMShutdown();
  reset_object_layer();
  start(Profile::Deltas);
  ASSERT_EQ(CreateClassFileEx(0, 5150), 0);
  EXPECT_EQ(find_sub_chunk(schema_state().record_pool, dmSchemaType(kKindClass, 5150, 0)), nullptr);
  // A class record still held stays.
  ASSERT_NE(DMGetClass(5100), nullptr);
  ASSERT_EQ(CreateClassFileEx(0, 5100), 0);
  EXPECT_NE(find_sub_chunk(schema_state().record_pool, dmSchemaType(kKindClass, 5100, 0)), nullptr);
  DMReleaseClass(5100);
  EXPECT_TRUE(errors.empty());
}

TEST_F(WriteExTest, SchemaKindsAreNotCreated) {
  EXPECT_EQ(CreateClassFileEx(0, 9010), 0);
  EXPECT_EQ(CreateClassFileEx(0, 9060), 0);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(scratch.exists("9010.btr"));
  // A class the schema does not have gets no file either.
  EXPECT_NE(CreateClassFileEx(0, 4444), 0);
  EXPECT_EQ(errors_with_code(111), 1);
  EXPECT_FALSE(scratch.exists(".btr"));
}

TEST_F(WriteExTest, CreateFailureIsReported) {
  // A class whose key lies past the fixed part of its variable-length file.
  const std::uint8_t* rec = DMGetClass(4800);
  ASSERT_NE(rec, nullptr);
  DMReleaseClass(4800);
  // Move 4800's key segment to the payload at 100.
  std::uint8_t* idx = DMGetIndex(4800, 4800);
  ASSERT_NE(idx, nullptr);
  IndexEntry e = decode_index(idx);
  DMReleaseIndex(4800, 4800);
  KeySegmentParts p = split_key_segment(e.segments[0]);
  p.offset = 100;
  e.segments[0] = pack_key_segment(p);
  ASSERT_EQ(DMUpdateIndex(4800, e), 1);
  EXPECT_NE(CreateClassFileEx(0, 4800), 0);
  ASSERT_EQ(errors_with_code(111), 1);
  EXPECT_EQ(errors.back().routine, "CreateClassFileEx");
}

TEST_F(WriteExTest, WrittenLengthIsTheUsableSizeCappedByTheRecord) {
  // Usable size below the record: that many bytes are stored.
  ObjectNumber small = DMNewObject(5100);
  shrink_instance(small, 60);
  const std::uint16_t usable = chunk_data_size(schema_state().cache_pool, small);
  ASSERT_LT(usable, 668);
  put_text(small, 0, "         ");
  put_text(small, 12, "small");
  ASSERT_EQ(DMWriteEx(small), small);
  EXPECT_EQ(stored_record(small).size(), usable);
  // A larger instance: the record length + 4.
  ObjectNumber big = DMNewObjectSized(5100, 1500, 0);
  put_text(big, 0, "         ");
  put_text(big, 12, "big");
  ASSERT_EQ(DMWriteEx(big), big);
  EXPECT_EQ(stored_record(big).size(), 668u);
  EXPECT_TRUE(errors_with_code(105) == 0);
  // memberimport created the file itself, as one of variable length.
  EXPECT_EQ(errors_with_code(100), 1);
  DMRelease(small);
  DMRelease(big);
}

TEST_F(WriteExTest, AFixedFileRefusingAShortRecordGetsTheFullOne) {
  ObjectNumber n = DMNewObject(kCd);
  shrink_instance(n, 20);
  put_text(n, 0, "BANKA");
  const std::int32_t calls = bt_call_counter();
  ASSERT_EQ(DMWriteEx(n), n);
  const std::string stored = stored_record(n);
  ASSERT_EQ(stored.size(), 60u);
  EXPECT_EQ(stored.substr(4, 5), "BANKA");
  // Bytes past the instance are zeros, never what follows it in the pool.
  const std::uint16_t usable = chunk_data_size(schema_state().cache_pool, n);
  EXPECT_EQ(stored.substr(usable), std::string(60 - usable, '\0'));
  // Create and open, the locate, the refused Insert and the second one.
  EXPECT_GE(bt_call_counter() - calls, 4);
  EXPECT_EQ(errors_with_code(105), 0);
  DMRelease(n);
}

TEST_F(WriteExTest, RecordNumbersComeBackAndStayOnUpdate) {
  ObjectNumber a = DMNewObject(kBondRm);
  put_text(a, 0, "FIRST");
  ObjectNumber b = DMNewObject(kBondRm);
  put_text(b, 0, "SECOND");
  ASSERT_EQ(DMWriteEx(a), a);
  ASSERT_EQ(DMWriteEx(b), b);
  EXPECT_EQ(record_number(a), 1);
  EXPECT_EQ(record_number(b), 2);
  // A second write of the same object updates its stored record.
  const std::int32_t position = GetObjectPosition(a);
  put_text(a, 10, "changed");
  ASSERT_EQ(DMWriteEx(a), a);
  EXPECT_EQ(GetObjectPosition(a), position);
  EXPECT_EQ(record_number(a), 1);
  EXPECT_EQ(le::get_i32(reinterpret_cast<const std::uint8_t*>(stored_record(a).data()) + 4 + 100), 1);
  EXPECT_EQ(stored_record(a).substr(14, 7), "changed");
  EXPECT_EQ(records_in(kBondRm), 2);
  // A new object with the key of a stored one replaces it.
  ObjectNumber c = DMNewObject(kBondRm);
  put_text(c, 0, "SECOND");
  put_text(c, 10, "again");
  ASSERT_EQ(DMWriteEx(c), c);
  EXPECT_EQ(record_number(c), 2);
  EXPECT_EQ(records_in(kBondRm), 2);
  EXPECT_TRUE(errors_with_code(105) == 0);
  for (ObjectNumber n : {a, b, c}) DMRelease(n);
}

TEST_F(WriteExTest, SixteenBitRecordNumbers) {
  for (int k = 1; k <= 3; ++k) {
    ObjectNumber n = DMNewObject(kPathClass);
    std::uint8_t* p = DMObjectData(n);
    le::put_i16(p + 0, static_cast<std::int16_t>(100 + k));
    le::put_i16(p + 122, 777);  // cleared before the insert
    DMUnlockObject(n);
    ASSERT_EQ(DMWriteEx(n), n);
    EXPECT_EQ(le::get_i16(record_of(n, 160).data() + 122), k);
    DMRelease(n);
  }
  EXPECT_TRUE(errors.empty() || errors_with_code(105) == 0);
}

TEST_F(WriteExTest, NothingToWrite) {
  EXPECT_EQ(DMWriteEx(-1), -1);
  // A class without indexes: nothing written, nothing reported.
  ObjectNumber s = DMNewObject(kPathStruct);
  ASSERT_GE(s, 0);
  errors.clear();
  EXPECT_EQ(DMWriteEx(s), -1);
  EXPECT_TRUE(errors.empty());
  DMRelease(s);
  // A released object: its data cannot be had.
  EXPECT_EQ(DMWriteEx(s), -1);
  EXPECT_EQ(errors_with_code(108), 1);
}

TEST_F(WriteExTest, AFileThatCannotBeOpenedIsNeverCreatedOver) {
  scratch.write("config.btr", "not a record-manager file");
  ObjectNumber n = DMNewObject(5100);
  EXPECT_EQ(DMWriteEx(n), -1);
  EXPECT_EQ(errors_with_code(105), 1);
  EXPECT_EQ(errors_with_code(100), 0);
  EXPECT_EQ(scratch.read("config.btr"), "not a record-manager file");
  DMRelease(n);
}

TEST_F(WriteExTest, ASearchBeforeAnyWriteAlsoMakesAVariableLengthFile) {
  // The first routine to reach the missing file is a search, not a write.
  EXPECT_EQ(DMFirst(5150, 5150), -1);
  EXPECT_EQ(errors_with_code(100), 1);
  const int slot = bt_find_file("setup.btr");
  ASSERT_GE(slot, 0);
  std::array<std::uint8_t, 48> fixed{};
  le::put_i16(fixed.data(), 5150);
  std::memcpy(fixed.data() + 4, "         ", 9);
  EXPECT_EQ(bt_insert(slot, fixed.data(), 48), kBtStatusOk);
}

TEST_F(WriteExTest, TheDeltasProfileLeavesCreationToTheFixedRoutine) {
  DMShutdown();
  reset_object_layer();
  start(Profile::Deltas);
  ObjectNumber n = DMNewObject(5150);
  put_text(n, 0, "         ");
  ASSERT_EQ(DMWriteEx(n), n);
  // A fixed-length file: the full record, and shorter ones are refused.
  EXPECT_EQ(stored_record(n).size(), 668u);
  const int slot = bt_find_file("setup.btr");
  ASSERT_GE(slot, 0);
  std::array<std::uint8_t, 48> fixed{};
  EXPECT_EQ(bt_insert(slot, fixed.data(), 48), kBtStatusDataBufferShort);
  DMRelease(n);
}

}  // namespace
}  // namespace dblib
