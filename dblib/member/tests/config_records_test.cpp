/*
 * Checks that configuration, setup and short records are stored under their key and read back with
 * the right length, padding and cuts. Most tests run once in each of two profiles and go through
 * the write and read routines, then look at the raw records to confirm the layout. Others cover
 * replacement, missing records and a damaged file. A last test, bound to one profile, inserts a
 * shorter record below those routines and reads it through them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "dblib/member/config_records.h"
#include "dblib/objects/search.h"
#include "testsupport/member_db_test_support.h"

namespace dblib {
namespace {

using ext2test::Ext2Test;

// Bytes rise by 7 and wrap at 256, so seed 1 gives 1, 8, 15. Two seeds from 0 to 255 differ at
// each position, which exposes mixed-up records.
std::vector<std::uint8_t> pattern(std::size_t n, int seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7);
  return v;
}

// The routines of one class, so that one test serves 5100 and 5150.
struct Pair {
  std::int16_t cls;
  int (*read)(std::int16_t, std::string_view, std::int16_t, std::uint8_t*, std::uint16_t);
  int (*write)(std::int16_t, std::string_view, std::int16_t, const std::uint8_t*, std::uint16_t);
};
const Pair kPairs[] = {{5100, ReadConfigRecord, WriteConfigRecord},
                       {5150, ReadSetupRecord, WriteSetupRecord}};

class ConfigRecordsTest : public Ext2Test, public ::testing::WithParamInterface<Profile> {
 protected:
  void SetUp() override {
    Ext2Test::SetUp();
    start(GetParam());
  }
  // Records of the class, in key order.
  std::vector<std::vector<std::uint8_t>> stored(std::int16_t cls, std::size_t length) {
    std::vector<std::vector<std::uint8_t>> out;
    for (ObjectNumber n = DMFirst(cls, cls); n >= 0;) {
      out.push_back(record_of(n, length));
      // The next record is looked up from the current one, so this must come before the release.
      ObjectNumber next = DMNext(n, cls, cls);
      DMRelease(n);
      n = next;
    }
    return out;
  }
};

TEST_P(ConfigRecordsTest, WrittenPartsReadBack) {
  for (const Pair& p : kPairs) {
    // Parts of one kind and name, as the balance sheet stores them.
    const int parts[] = {1, 9, 20};
    for (int part : parts) {
      // Each part gets its own length and seed (401, 409 and 420 bytes), all below the 620 bytes a
      // record can hold, so nothing is cut here.
      auto data = pattern(400 + part, part);
      ASSERT_EQ(p.write(1100, "", static_cast<std::int16_t>(part), data.data(),
                        static_cast<std::uint16_t>(data.size())),
                1);
    }
    for (int part : parts) {
      std::vector<std::uint8_t> buffer(400 + part);
      ASSERT_EQ(p.read(1100, "", static_cast<std::int16_t>(part), buffer.data(),
                       static_cast<std::uint16_t>(buffer.size())),
                1)
          << p.cls << " " << part;
      EXPECT_EQ(buffer, pattern(400 + part, part)) << p.cls << " " << part;
    }
    // The stored header: nine blanks and a NUL, kind, name, part.
    auto records = stored(p.cls, configrec::kRecordSize);
    ASSERT_EQ(records.size(), 3u);
    // Records come in key order, parts 1, 9 and 20, so index 1 is part 9.
    const std::uint8_t* r = records[1].data();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r), 10), std::string("         \0", 10));
    EXPECT_EQ(le::get_i16(r + configrec::kKindOff), 1100);
    // The name starts at 12, after 10 bytes of blanks and a 2-byte kind. Being empty, it must be
    // NULs throughout.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 12), 30), std::string(30, '\0'));
    EXPECT_EQ(le::get_i16(r + configrec::kPartOff), 9);
  }
  EXPECT_TRUE(errors_with_code(105) == 0);
}

TEST_P(ConfigRecordsTest, NamesAreCutToTheirField) {
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  ASSERT_EQ(thirty.size(), 30u);
  const std::uint8_t one[] = {1, 2, 3};
  ASSERT_EQ(WriteSetupRecord(1813, thirty + "-and-more", 0, one, 3), 1);
  auto records = stored(5150, configrec::kRecordSize);
  ASSERT_EQ(records.size(), 1u);
  // 30 characters without a terminator, the part right behind them.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(records[0].data() + 12), 30), thirty);
  // 12 + 30 = 42: a name that overran its field would spoil this number.
  EXPECT_EQ(le::get_i16(records[0].data() + 42), 0);
  // Matched by the first 30 characters.
  std::array<std::uint8_t, 3> buffer{};
  EXPECT_EQ(ReadSetupRecord(1813, thirty, 0, buffer.data(), 3), 1);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 3>{1, 2, 3}));
  // The name asked for is cut in the same way as the stored one, so a different tail still
  // matches.
  EXPECT_EQ(ReadSetupRecord(1813, thirty + "-other", 0, buffer.data(), 3), 1);
  // With 29 characters the last byte of the field is a NUL and not the 3, so the keys differ.
  EXPECT_EQ(ReadSetupRecord(1813, thirty.substr(0, 29), 0, buffer.data(), 3), 0);
  // A short name is filled out with NULs.
  ASSERT_EQ(WriteSetupRecord(1813, "00000002", 1, one, 3), 1);
  EXPECT_EQ(ReadSetupRecord(1813, "00000002", 1, buffer.data(), 3), 1);
}

TEST_P(ConfigRecordsTest, PayloadLengthsAtTheEdges) {
  // Above the cap: only the first 620 bytes are stored; asking for more
  // gives zeros past them.
  auto big = pattern(700, 3);
  ASSERT_EQ(WriteConfigRecord(7, "big", 0, big.data(), 700), 1);
  // Filled with 0xAA so that the zeros checked below must have been written by the read.
  std::vector<std::uint8_t> buffer(700, 0xAA);
  ASSERT_EQ(ReadConfigRecord(7, "big", 0, buffer.data(), 700), 1);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 620, big.begin()));
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 620, buffer.end()), std::vector<std::uint8_t>(80, 0));
  // Length 0: the header alone; a read of length 0 finds it and copies nothing.
  ASSERT_EQ(WriteConfigRecord(8, "empty", 0, nullptr, 0), 1);
  std::array<std::uint8_t, 4> untouched{9, 9, 9, 9};
  EXPECT_EQ(ReadConfigRecord(8, "empty", 0, untouched.data(), 0), 1);
  EXPECT_EQ(untouched, (std::array<std::uint8_t, 4>{9, 9, 9, 9}));
  // The record exists but holds no payload, so the call succeeds and all four bytes become zeros.
  EXPECT_EQ(ReadConfigRecord(8, "empty", 0, untouched.data(), 4), 1);
  EXPECT_EQ(untouched, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST_P(ConfigRecordsTest, ASecondWriteReplacesTheFirst) {
  auto first = pattern(380, 1);
  auto second = pattern(380, 2);
  ASSERT_EQ(WriteConfigRecord(1, "", 0, first.data(), 380), 1);
  ASSERT_EQ(WriteConfigRecord(1, "", 0, second.data(), 380), 1);
  std::vector<std::uint8_t> buffer(380);
  ASSERT_EQ(ReadConfigRecord(1, "", 0, buffer.data(), 380), 1);
  EXPECT_EQ(buffer, second);
  // One record left shows that the second write did not add a duplicate under the same key.
  EXPECT_EQ(stored(5100, configrec::kRecordSize).size(), 1u);
}

TEST_P(ConfigRecordsTest, MissingRecordsLeaveTheBuffer) {
  std::array<std::uint8_t, 8> buffer;
  buffer.fill(0x5A);
  // Before the file exists, and for a kind that was never written.
  EXPECT_EQ(ReadConfigRecord(1006, "", 0, buffer.data(), 8), 0);
  const std::uint8_t one = 1;
  // From here on the class has a file with one record, so the next two reads fail on the kind and
  // on the part alone.
  ASSERT_EQ(WriteConfigRecord(1, "", 0, &one, 1), 1);
  EXPECT_EQ(ReadConfigRecord(1006, "", 0, buffer.data(), 8), 0);
  EXPECT_EQ(ReadConfigRecord(1, "", 1, buffer.data(), 8), 0);
  // The same key in the other class: a configuration record must not answer for a setup record.
  EXPECT_EQ(ReadSetupRecord(1, "", 0, buffer.data(), 8), 0);
  for (std::uint8_t b : buffer) EXPECT_EQ(b, 0x5A);
  // A missing record is an ordinary answer, so neither of these error codes may be reported.
  EXPECT_EQ(errors_with_code(102), 0);
  EXPECT_EQ(errors_with_code(105), 0);
}

TEST_P(ConfigRecordsTest, ShortRecords) {
  auto data = pattern(200, 5);
  ASSERT_EQ(WriteShortRecord(3, "a name longer than twenty", 10, -20, 30, data.data(), 200), 1);
  // Differs from the first record in its third value alone. Its payload starts one byte later, so
  // a read that returned the wrong record would show.
  ASSERT_EQ(WriteShortRecord(3, "a name longer than twenty", 10, -20, 31, data.data() + 1, 4), 1);
  std::vector<std::uint8_t> buffer(130);
  // The 20 characters given here are exactly what the field keeps of the longer name.
  ASSERT_EQ(ReadShortRecord(3, "a name longer than t", 10, -20, 30, buffer.data(), 130), 1);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), data.begin()));
  ASSERT_EQ(ReadShortRecord(3, "a name longer than twenty", 10, -20, 31, buffer.data(), 4), 1);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 4, data.begin() + 1));
  // The second value is part of the key: -21 finds nothing where -20 did.
  EXPECT_EQ(ReadShortRecord(3, "a name longer than t", 10, -21, 30, buffer.data(), 4), 0);
  auto records = stored(5200, configrec::kShortRecordSize);
  ASSERT_EQ(records.size(), 2u);
  const std::uint8_t* r = records[0].data();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 12), 20), "a name longer than t");
  EXPECT_EQ(le::get_i32(r + configrec::kShortValue1Off), 10);
  EXPECT_EQ(le::get_i32(r + configrec::kShortValue2Off), -20);
  EXPECT_EQ(le::get_i16(r + configrec::kShortValue3Off), 30);
  // The payload stops at 130 bytes.
  EXPECT_EQ(r[configrec::kShortPayloadOff + 129], data[129]);
}

TEST_P(ConfigRecordsTest, AFailedWriteIsNotReportedAsSuccess) {
  // Put in place before the first access, so the write meets a file that it cannot open as a
  // record file.
  scratch.write("config.btr", "not a record-manager file");
  const std::uint8_t one = 1;
  EXPECT_EQ(WriteConfigRecord(1, "", 0, &one, 1), 0);
  EXPECT_EQ(errors_with_code(105), 1);
  std::uint8_t b = 7;
  EXPECT_EQ(ReadConfigRecord(1, "", 0, &b, 1), 0);
  // A failed read leaves the caller's byte alone.
  EXPECT_EQ(b, 7);
  // The damaged file is left as it was for someone to look at.
  EXPECT_EQ(scratch.read("config.btr"), "not a record-manager file");
}

INSTANTIATE_TEST_SUITE_P(Profiles, ConfigRecordsTest,
                         ::testing::Values(Profile::Deltas, Profile::MemberImport),
                         [](const ::testing::TestParamInfo<Profile>& param_info) {
                           return param_info.param == Profile::Deltas ? std::string("Deltas")
                                                                      : std::string("MemberImport");
                         });

// Not run per profile, because its test starts the library in a fixed one.
class ConfigRecordsFileTest : public Ext2Test {};

TEST_F(ConfigRecordsFileTest, MemberImportStoresVariableLengthRecords) {
  start(Profile::MemberImport);
  const std::uint8_t one = 1;
  // This write creates the file and leaves it open, which is why the slot can be looked up next.
  ASSERT_EQ(WriteSetupRecord(1830, "", 1, &one, 1), 1);
  // The file takes a record of just its 48-byte fixed part.
  const int slot = bt_find_file("setup.btr");
  ASSERT_GE(slot, 0);
  // The 48 bytes are 4 in front and a header of 44: 10 for the blanks, 2 for the kind, 30 for the
  // name and 2 for the part.
  std::array<std::uint8_t, 48> fixed{};
  le::put_i16(fixed.data(), 5150);
  // Nine blanks; the tenth byte stays NUL from the initialisation, as in a header written by the
  // library. The name and part also stay zero, so the read below asks for an empty name and part
  // 0.
  std::memcpy(fixed.data() + 4, "         ", 9);
  le::put_i16(fixed.data() + 4 + configrec::kKindOff, 1831);
  ASSERT_EQ(bt_insert(slot, fixed.data(), 48), kBtStatusOk);
  // Such a record reads back with zeros where it holds no payload.
  std::array<std::uint8_t, 16> buffer;
  buffer.fill(0xAB);
  // The 0xAB fill would remain visible if the read left bytes past the end of the record
  // untouched.
  ASSERT_EQ(ReadSetupRecord(1831, "", 0, buffer.data(), 16), 1);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 16>{}));
}

}  // namespace
}  // namespace dblib
