// Record-manager files damaged behind the service's back: a stored record
// shorter than the file's fixed part must be reported, never read past.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/recmgr_key.h"
#include "platform/recmgr/tests/recmgr_test_util.h"
#include "testsupport/scratch_dir.h"

namespace {

using recmgr_test::Client;
using recmgr_test::FileLayout;
using recmgr_test::kExt;
using recmgr_test::kMod;
using recmgr_test::le32;

// 200-byte records: an id (int32 at 1) and a 16-byte name key at 181.
FileLayout wide_def() {
  FileLayout s;
  s.record_length = 200;
  s.keys = {{{1, 4, kExt | kMod, recmgr::kTypeInteger}}, {{181, 16, kExt | kMod, recmgr::kTypeString}}};
  return s;
}

std::string wide_record(int id, const std::string& name) {
  std::string r = le32(id);
  r.resize(180, 'x');
  r += name;
  r.resize(200, '\0');
  return r;
}

// Runs one statement on a closed record-manager file, as a tool or damage
// would change it.
void tamper(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// A file of records 1 .. count, closed again; the position of the last.
std::uint32_t make_wide_file(const std::string& path, int count) {
  recmgr::set_present(true);
  Client c;
  EXPECT_EQ(c.create_open(path, wide_def()), 0);
  for (int id = 1; id <= count; ++id) {
    std::string r = wide_record(id, "n" + std::to_string(id));
    EXPECT_EQ(c.insert(&r), 0);
  }
  const std::uint32_t last = c.position();
  EXPECT_EQ(c.close(), 0);
  return last;
}

const char* const kFirstRecord = " WHERE position = (SELECT MIN(position) FROM records);";

struct DamageCase {
  const char* name;
  int stored_bytes;
};

class RecmgrShortStoredRecord : public ::testing::TestWithParam<DamageCase> {};

TEST_P(RecmgrShortStoredRecord, IsAnIoErrorForEveryRead) {
  testsupport::ScratchDir dir;
  const std::string path = dir.file("wide.btr");
  const std::uint32_t first = make_wide_file(path, 3) - 2;
  tamper(path, "UPDATE records SET data = zeroblob(" + std::to_string(GetParam().stored_bytes) + ");");

  Client c;
  ASSERT_EQ(c.open(path), 0);
  std::string out;
  EXPECT_EQ(c.get(recmgr::kOpGetFirst, 1, &out), recmgr::kStatusIoError);
  EXPECT_EQ(c.get(recmgr::kOpGetEqual, 0, le32(2), &out), recmgr::kStatusIoError);
  EXPECT_EQ(c.get(recmgr::kOpGetLast, 0, &out), recmgr::kStatusIoError);
  EXPECT_EQ(c.get_direct(first, 1, &out), recmgr::kStatusIoError);
  // Nothing became current, so nothing can be walked, updated or deleted.
  EXPECT_EQ(c.get(recmgr::kOpGetNext, 1, &out), recmgr::kStatusInvalidPositioning);
  EXPECT_EQ(c.update(wide_record(1, "new")), recmgr::kStatusInvalidPositioning);
  EXPECT_EQ(c.remove(), recmgr::kStatusInvalidPositioning);
  EXPECT_EQ(c.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cuts, RecmgrShortStoredRecord,
                         ::testing::Values(DamageCase{"empty", 0}, DamageCase{"three", 3},
                                           DamageCase{"beforeSecondKey", 40}, DamageCase{"oneShort", 199}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// An intact record still reads after its neighbour was damaged, and the
// damaged one can be skipped by key.
TEST(RecmgrDamagedFile, IntactRecordsStillRead) {
  testsupport::ScratchDir dir;
  const std::string path = dir.file("wide.btr");
  make_wide_file(path, 2);
  tamper(path, std::string("UPDATE records SET data = zeroblob(50)") + kFirstRecord);
  Client c;
  ASSERT_EQ(c.open(path), 0);
  std::string out;
  EXPECT_EQ(c.get(recmgr::kOpGetEqual, 0, le32(1), &out), recmgr::kStatusIoError);
  ASSERT_EQ(c.get(recmgr::kOpGetEqual, 0, le32(2), &out), 0);
  EXPECT_EQ(out, wide_record(2, "n2"));
  // Walking back from the good record meets the damaged one.
  EXPECT_EQ(c.get(recmgr::kOpGetPrevious, 0, &out), recmgr::kStatusIoError);
  EXPECT_EQ(c.close(), 0);
}

// A stored position beyond 32 bits (damage) is not cut down to another
// record's position: the record reads as an I/O error.
TEST(RecmgrDamagedFile, PositionOutside32BitsIsAnIoError) {
  testsupport::ScratchDir dir;
  const std::string path = dir.file("wide.btr");
  const std::uint32_t second = make_wide_file(path, 2);
  tamper(path,
         "UPDATE records SET position = " + std::to_string((std::int64_t{1} << 32) + second) + kFirstRecord);
  Client c;
  ASSERT_EQ(c.open(path), 0);
  std::string out;
  EXPECT_EQ(c.get(recmgr::kOpGetEqual, 0, le32(1), &out), recmgr::kStatusIoError);
  ASSERT_EQ(c.get(recmgr::kOpGetEqual, 0, le32(2), &out), 0);
  EXPECT_EQ(c.position(), second);
  EXPECT_EQ(c.close(), 0);
}

// Definitions of random bytes (as a damaged stored definition or a wrong
// Create would give): what parse_file_def accepts keeps every key inside
// the fixed part and the key buffer, so that keys taken from a record of
// the fixed length and from an 80-byte key buffer stay in bounds.
TEST(RecmgrFileDefInput, RandomDefinitionsParseWithinBounds) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  int accepted = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<std::uint8_t> def(static_cast<std::size_t>(round % 400), 0);
    for (auto& b : def) b = static_cast<std::uint8_t>(byte(rng));
    if (def.size() >= recmgr::filedef::kSize) {
      // Mostly small counts, lengths and positions, so that some pass.
      recmgr::put_u16(&def[recmgr::filedef::kRecordLength], static_cast<std::uint16_t>(1 + byte(rng)));
      recmgr::put_u16(&def[recmgr::filedef::kKeyCount], static_cast<std::uint16_t>(byte(rng) % 4));
      for (std::size_t at = recmgr::filedef::kSize; at + recmgr::segdef::kSize <= def.size();
           at += recmgr::segdef::kSize) {
        recmgr::put_u16(&def[at + recmgr::segdef::kPosition], static_cast<std::uint16_t>(byte(rng)));
        recmgr::put_u16(&def[at + recmgr::segdef::kLength], static_cast<std::uint16_t>(1 + byte(rng) % 8));
        recmgr::put_u16(&def[at + recmgr::segdef::kFlags],
                        static_cast<std::uint16_t>(byte(rng) & (round % 2 ? 0x137 : 0x127)));
        def[at + recmgr::segdef::kType] = static_cast<std::uint8_t>(byte(rng) % 3);
      }
    }
    recmgr::FileDef parsed;
    const std::size_t used = recmgr::file_def_length(def.data(), def.size());
    EXPECT_LE(used, def.size());
    if (recmgr::parse_file_def(def.data(), def.size(), &parsed) != recmgr::kStatusOk) continue;
    ++accepted;
    std::vector<std::uint8_t> record(parsed.record_length, 0x5A);
    std::uint8_t key_buffer[recmgr::kKeyBufferSize] = {};
    for (const recmgr::KeyDef& k : parsed.keys) {
      EXPECT_LE(k.length, recmgr::kKeyBufferSize);
      EXPECT_EQ(recmgr::encode_record_key(parsed, k, record.data()).size(),
                static_cast<std::size_t>(k.length));
      EXPECT_EQ(recmgr::encode_buffer_key(parsed, k, key_buffer).size(), static_cast<std::size_t>(k.length));
      std::uint8_t out[recmgr::kKeyBufferSize];
      recmgr::extract_key(k, record.data(), out);
    }
  }
  EXPECT_GT(accepted, 50);
}

}  // namespace
