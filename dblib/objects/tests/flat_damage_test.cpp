// Damaged ".dat" flat files: whatever a header, an index entry or a
// position-map entry holds, and wherever the file is cut, every search
// answers (an object or "not found") without reading outside its buffers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dblib/flat/flat_check.h"
#include "dblib/flat/flat_file.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/search.h"
#include "dblib/objects/tests/flat_bond_records.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_records.h"
#include "testsupport/flat_searches.h"
#include "testsupport/flat_writer.h"
#include "testsupport/objects_test_support.h"

namespace dblib {
namespace {

using flatbond::kBond;
using flatbond::kBondLength;
using flatbond::stored_bond;

// Each damage test makes one sound file image, changes a copy of it and hands that to try_file.
// The checks are mostly that the searches return at all, so these tests tell most when run with
// memory checking.
class FlatDamageTest : public objtest::ObjectsTest {
 protected:
  std::string dat_name() {
    const std::uint8_t* rec = DMGetClass(kBond);
    // The name is copied into a string before the class is released, since the record may not be
    // used afterwards.
    std::string name = rec ? flat_file_name(BuildClassFileName(rec, 0)) : "";
    DMReleaseClass(kBond);
    return name;
  }
  // Seven slots in mixed number order, with names that descend as numbers ascend, so the two
  // indexes run in opposite directions. Freeing slots 2 and 5 takes out numbers 30 and 60 and
  // leaves five records, 10 being the lowest.
  std::string good_file() {
    std::vector<flattest::Slot> slots;
    for (int n : {40, 10, 30, 20, 50, 60, 70}) {
      char name[16];
      std::snprintf(name, sizeof name, "BOND%04d", 9000 - n);
      slots.push_back(stored_bond(n, name));
    }
    slots[2] = std::nullopt;  // a free slot in the chain
    slots[5] = std::nullopt;
    return flattest::build_flat_file(kBondLength, flattest::class_indexes(kBond), slots);
  }
  // Every search type on both indexes, and a bounded walk each way.
  void search_everything() {
    flattest::search_every_type(kBond);
    // The limit of 20 steps is well above the five records, so a sound walk ends by itself and a
    // damaged index that runs in circles is still cut off.
    for (std::int16_t index : {1, 2})
      for (bool forward : {true, false}) flattest::walk_index(kBond, index, forward, 20);
  }
  void try_file(const std::string& bytes) {
    // Closing first matters: a file left open, or its cached pages, would answer in place of the
    // new bytes.
    CloseFlatFiles();
    scratch.write(dat_name(), bytes);
    // The result is 2 when the class is newly listed and 1 when it was listed by an earlier round;
    // both will do.
    ASSERT_GE(AddFlatClass(kBond, 0), 1);
    search_everything();
  }
};

TEST_F(FlatDamageTest, TheUndamagedFileIsSoundAndAnswers) {
  std::string file = good_file();
  EXPECT_EQ(check_flat_file(file), "");
  try_file(file);
  ObjectNumber n = DMFirst(kBond, 1);
  ASSERT_GE(n, 0);
  EXPECT_EQ(i16_at(n, 0), 10);
  DMRelease(n);
}

// Header fields and index words set to the values that break arithmetic.
TEST_F(FlatDamageTest, HeaderAndIndexWordsOfEveryEdgeValue) {
  const std::string good = good_file();
  const FlatFileHeader h = decode_flat_header(reinterpret_cast<const std::uint8_t*>(good.data()));
  std::vector<std::size_t> places = {
      flat::kSlotsOff,      flat::kFreeOff,           flat::kActiveOff,        flat::kFreeHeadOff,
      flat::kRecordAreaOff, flat::kRecordAreaOff + 2, flat::kRecordLengthOff,  flat::kIndexCountOff,
      flat::kKeyLengthsOff, flat::kKeyLengthsOff + 2, flat::kKeyLengthsOff + 4};
  // Each index block is probed over slots plus active words, here 7 + 5 = 12.
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < h.slots + h.active; ++k)
      places.push_back(static_cast<std::size_t>(flat_index_block_offset(h, i)) +
                       2 * static_cast<std::size_t>(k));
  // The free links of the two free slots.
  places.push_back(static_cast<std::size_t>(flat_record_offset(h, 2)));
  places.push_back(static_cast<std::size_t>(flat_record_offset(h, 5)));
  for (std::size_t at : places) {
    // The values 6, 7 and 8 lie around the slot count of seven; the two ends are the limits of a
    // 16-bit integer.
    for (int v : {-32768, -2, -1, 0, 1, 6, 7, 8, 13, 14, 80, 81, 2044, 2045, 32767}) {
      // A fresh copy each time, so exactly one word is set per case.
      std::string file = good;
      le::put_i16(reinterpret_cast<std::uint8_t*>(file.data()) + at, static_cast<std::int16_t>(v));
      SCOPED_TRACE("offset " + std::to_string(at) + " value " + std::to_string(v));
      try_file(file);
    }
  }
}

TEST_F(FlatDamageTest, FilesCutAnywhere) {
  const std::string good = good_file();
  // Cuts at every byte up to 80, then at every seventh, which keeps the run short. The first case
  // is an empty file.
  for (std::size_t n = 0; n < good.size(); n += (n < 80 ? 1 : 7)) {
    SCOPED_TRACE("cut at " + std::to_string(n));
    try_file(good.substr(0, n));
  }
}

TEST_F(FlatDamageTest, RandomBytesOverASoundFile) {
  const std::string good = good_file();
  // The fixed seed repeats the same rounds on every run with the same standard library, so the
  // traced round number is enough to find a failure again.
  std::mt19937 rng(20261221);
  std::uniform_int_distribution<std::size_t> where(0, good.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 150; ++round) {
    std::string file = good;
    // One to five bytes are replaced: one in round 0, five in round 4, one again in round 5. Two
    // draws may hit the same place.
    for (int k = 0; k < 1 + round % 5; ++k) file[where(rng)] = static_cast<char>(byte(rng));
    SCOPED_TRACE("round " + std::to_string(round));
    try_file(file);
  }
}

}  // namespace
}  // namespace dblib
