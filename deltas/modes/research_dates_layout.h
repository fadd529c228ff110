// The research-database dates record: the 380-byte payload of the class-5100
// configuration record with kind 1, an empty name (30 zero bytes) and part 0.
// Little-endian; offsets from the start of the payload.
//
//   offset  type      content                                   default
//     0     i32[15]   date of research database k (DayNumber)    0
//    60     i32[15]   current year given with that date          0
//   120     30 bytes  reserved                                   0xFF
//   150     i16[15]   values kept for the product                105, 107, 105, 107, 125, then 100
//   180     i32[10]   further day numbers kept for the product   0
//   220     i32[20]   further day numbers kept for the product   0
//   300     80 bytes  reserved                                   0
//
// Entries 0-4 are STOCK, FUND, BOND, CDMM and NEWS; 5-14 are not used here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace deltas::resdb {

constexpr std::int16_t kKind = 1;
constexpr std::int16_t kPart = 0;

constexpr int kEntries = 15;
constexpr int kDatabases = 5;

constexpr std::size_t kDatesOff = 0;
constexpr std::size_t kYearsOff = 60;
constexpr std::size_t kReservedOff = 120;
constexpr std::size_t kReservedSize = 30;
constexpr std::size_t kProductValuesOff = 150;
constexpr std::size_t kDayNumbers10Off = 180;
constexpr int kDayNumbers10 = 10;
constexpr std::size_t kDayNumbers20Off = 220;
constexpr int kDayNumbers20 = 20;
constexpr std::size_t kTailOff = 300;
constexpr std::size_t kTailSize = 80;
constexpr std::size_t kSize = 380;

static_assert(kDatesOff + 4 * kEntries == kYearsOff);
static_assert(kYearsOff + 4 * kEntries == kReservedOff);
static_assert(kReservedOff + kReservedSize == kProductValuesOff);
static_assert(kProductValuesOff + 2 * kEntries == kDayNumbers10Off);
static_assert(kDayNumbers10Off + 4 * kDayNumbers10 == kDayNumbers20Off);
static_assert(kDayNumbers20Off + 4 * kDayNumbers20 == kTailOff);
static_assert(kTailOff + kTailSize == kSize);

constexpr std::uint8_t kReservedFill = 0xFF;
// Defaults of the product's values: entries 0-4, then every later entry.
constexpr std::int16_t kProductValueDefaults[kDatabases] = {105, 107, 105, 107, 125};
constexpr std::int16_t kProductValueLater = 100;

constexpr std::size_t date_off(int k) { return kDatesOff + 4 * static_cast<std::size_t>(k); }
constexpr std::size_t year_off(int k) { return kYearsOff + 4 * static_cast<std::size_t>(k); }
constexpr std::size_t product_value_off(int k) { return kProductValuesOff + 2 * static_cast<std::size_t>(k); }

}  // namespace deltas::resdb
