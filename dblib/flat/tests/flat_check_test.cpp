/*
 * Tests the flat file checker on small files built in memory. An undamaged sample must give an
 * empty problem text; then single headers, index entries or free-list links are overwritten and
 * the checker must give some text. The damage tests do not compare the wording, only that it is
 * not empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dblib/flat/flat_check.h"
#include "dblib/flat/flat_layout.h"
#include "platform/dos/le_bytes.h"
#include "testsupport/flat_writer.h"

namespace dblib {
namespace {

constexpr std::uint16_t kLength = 12;  // a 16-bit number at 0, a 10-character name at 2

std::vector<IndexEntry> indexes() {
  KeySegmentParts number{1, 0, false, 2, 1};
  KeySegmentParts name{0, 2, false, 1, 10};
  IndexEntry a;
  a.id = 1;
  a.key_bits = make_key_bits(0, 1, true);
  a.segments[0] = pack_key_segment(number);
  IndexEntry b;
  b.id = 2;
  b.key_bits = make_key_bits(1, 1, false);
  b.segments[0] = pack_key_segment(name);
  return {a, b};
}

// Lays out a 16-byte stored record: 4 prefix bytes, the number at 4 and the name at 6. The name
// may have at most 10 characters, and the rest stays zero.
flattest::Slot record(int number, const char* name) {
  std::string r(kLength + 4, '\0');
  le::put_i16(reinterpret_cast<std::uint8_t*>(r.data()), 3115);
  le::put_i16(reinterpret_cast<std::uint8_t*>(r.data()) + 4, static_cast<std::int16_t>(number));
  std::memcpy(r.data() + 6, name, std::strlen(name));
  return r;
}

// Slot order differs from key order on purpose of the index tests: carol, alice, bob. With free
// slots it becomes carol, free, alice, bob, free, so slots 1 and 4 are free.
std::string sample(bool with_free = false) {
  std::vector<flattest::Slot> slots = {record(30, "carol"), record(10, "alice"), record(20, "bob")};
  if (with_free) {
    slots.insert(slots.begin() + 1, std::nullopt);
    slots.push_back(std::nullopt);
  }
  return flattest::build_flat_file(kLength, indexes(), slots);
}

// Compares two stored records by the key of one index, which lets the checker test the sort order
// as well.
FlatRecordOrder order() {
  return [](int index, const std::uint8_t* a, const std::uint8_t* b) {
    return flattest::compare_stored_records(indexes(), kLength, index, a, b);
  };
}

std::uint8_t* bytes(std::string& s) { return reinterpret_cast<std::uint8_t*>(s.data()); }

TEST(FlatCheck, TheWritersFilesHold) {
  std::string f = sample();
  EXPECT_EQ(check_flat_file(f, order()), "");
  FlatFileHeader h = decode_flat_header(bytes(f));
  EXPECT_EQ(h.slots, 3);
  EXPECT_EQ(h.active, 3);
  // Two bytes for each of 2 indexes x (3 slots + 3 active), after the 56-byte header: 80.
  EXPECT_EQ(h.record_area, 56 + 2 * 2 * 6);
  EXPECT_EQ(h.key_lengths[0], 2);
  EXPECT_EQ(h.key_lengths[1], 10);
  // Index 0 in number order: slots 1, 2, 0.
  const std::uint8_t* block = bytes(f) + flat_index_block_offset(h, 0);
  EXPECT_EQ(le::get_i16(block), 1);
  EXPECT_EQ(le::get_i16(block + 2), 2);
  EXPECT_EQ(le::get_i16(block + 4), 0);
  // With 3 active records, the position map starts 6 bytes into the block.
  EXPECT_EQ(le::get_i16(block + 6), 2);  // slot 0 stands at position 2

  std::string g = sample(true);
  EXPECT_EQ(check_flat_file(g, order()), "");
  FlatFileHeader gh = decode_flat_header(bytes(g));
  EXPECT_EQ(gh.free, 2);
  EXPECT_EQ(gh.free_head, 1);
}

TEST(FlatCheck, DamagedHeadersAreNamed) {
  struct Case {
    const char* what;
    std::function<void(FlatFileHeader&)> damage;
  };
  // The one-line limits are passed by one: 21 indexes against 20, a key of 81 bytes against 80,
  // and a record of 2045 + 4 = 2049 bytes against 2048.
  std::vector<Case> cases = {
      {"negative slots", [](FlatFileHeader& h) { h.slots = -1; }},
      {"active past slots", [](FlatFileHeader& h) { h.active = 4; }},
      {"free head without free slots", [](FlatFileHeader& h) { h.free_head = 0; }},
      {"free head outside",
       [](FlatFileHeader& h) {
         // Free and active still add up to the 3 slots, but slot 9 lies outside 0 to 2.
         h.free_head = 9;
         h.free = 1;
         h.active = 2;
       }},
      {"too many indexes", [](FlatFileHeader& h) { h.index_count = 21; }},
      {"key too long", [](FlatFileHeader& h) { h.key_lengths[1] = 81; }},
      {"record area", [](FlatFileHeader& h) { h.record_area += 2; }},
      {"record too long", [](FlatFileHeader& h) { h.record_length = 2045; }},
      {"more slots than the file",
       [](FlatFileHeader& h) {
         // These counts agree with each other, so the length has to give it away: the file would
         // need 84 + 4 x 16 = 148 bytes, and the sample's layout takes 80 + 3 x 16 = 128.
         h.slots = 4;
         h.free = 1;
         h.free_head = 3;
         h.record_area = 56 + 2 * 2 * 7;
       }},
  };
  for (const Case& c : cases) {
    std::string f = sample();
    FlatFileHeader h = decode_flat_header(bytes(f));
    c.damage(h);
    encode_flat_header(bytes(f), h);
    EXPECT_NE(check_flat_file(f), "") << c.what;
  }
  // The first cut ends inside the header, the second takes one byte off the last record.
  EXPECT_NE(check_flat_file(sample().substr(0, 40)), "");
  EXPECT_NE(check_flat_file(sample().substr(0, sample().size() - 1)), "");
}

TEST(FlatCheck, DamagedIndexesAndFreeListsAreNamed) {
  struct Case {
    const char* what;
    bool with_free;
    std::function<void(std::string&, const FlatFileHeader&)> damage;
  };
  // In the free-list cases slot 4 is linked back to slot 1, making a loop, or slot 1 ends the list
  // after one of the two free slots.
  std::vector<Case> cases = {
      {"record number outside", false,
       [](std::string& f, const FlatFileHeader& h) {
         le::put_i16(bytes(f) + flat_index_block_offset(h, 0), 7);
       }},
      {"record named twice", false,
       [](std::string& f, const FlatFileHeader& h) {
         // Name order is slots 1, 2, 0; this makes it 2, 2, 0.
         le::put_i16(bytes(f) + flat_index_block_offset(h, 1),
                     le::get_i16(bytes(f) + flat_index_block_offset(h, 1) + 2));
       }},
      {"position map off", false,
       [](std::string& f, const FlatFileHeader& h) {
         // Slot 0, carol, stands at position 2 in name order, not 1.
         le::put_i16(bytes(f) + flat_index_block_offset(h, 1) + 2 * h.active, 1);
       }},
      {"free slot indexed", true,
       [](std::string& f, const FlatFileHeader& h) {
         le::put_i16(bytes(f) + flat_index_block_offset(h, 0), 1);
       }},
      {"free list cycle", true,
       [](std::string& f, const FlatFileHeader& h) { le::put_i16(bytes(f) + flat_record_offset(h, 4), 1); }},
      {"free list short", true,
       [](std::string& f, const FlatFileHeader& h) { le::put_i16(bytes(f) + flat_record_offset(h, 1), -1); }},
      {"out of order", false,
       [](std::string& f, const FlatFileHeader& h) {
         // Swaps the first two entries, 1, 2, 0 becoming 2, 1, 0, and then mends the position map
         // to match. Both directions agree again, so only comparing the keys shows the damage.
         std::uint8_t* b = bytes(f) + flat_index_block_offset(h, 0);
         std::int16_t first = le::get_i16(b);
         le::put_i16(b, le::get_i16(b + 2));
         le::put_i16(b + 2, first);
         std::uint8_t* map = b + 2 * h.active;
         le::put_i16(map + 2 * le::get_i16(b), 0);
         le::put_i16(map + 2 * le::get_i16(b + 2), 1);
       }},
  };
  for (const Case& c : cases) {
    std::string f = sample(c.with_free);
    FlatFileHeader h = decode_flat_header(bytes(f));
    c.damage(f, h);
    // The order callback is needed here, as the out of order case rests on it.
    EXPECT_NE(check_flat_file(f, order()), "") << c.what;
  }
}

}  // namespace
}  // namespace dblib
