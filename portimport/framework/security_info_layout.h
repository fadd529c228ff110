// Byte layout of one record of the security-info file: 92 bytes,
// little-endian, no header before the first record.
//
//   offset size field
//        0   28 name, NUL-ended (at most 27 characters)
//       28   14 symbol, NUL-ended (at most 13 characters)
//       42    2 type: index into the security-type table (i16; -1 not set)
//       44    2 class: index into the asset-class table (i16; -1 not set)
//       46    2 first mark AFEDh (u16)
//       48    2 second mark FACEh (u16)
//       50   26 dBASE reader: the security's text, NUL-ended
//       76    2 dBASE reader: one-character code and a NUL
//       78    8 dBASE reader: price (IEEE double)
//       86    1 dBASE reader: day of the price date
//       87    1 dBASE reader: month of the price date
//       88    2 dBASE reader: year of the price date (i16)
//       90    2 dBASE reader: security number (i16)
#pragma once

#include <cstddef>
#include <cstdint>

namespace portimport {

namespace secinfo_layout {

inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameSize = 28;
inline constexpr std::size_t kSymbolOffset = 28;
inline constexpr std::size_t kSymbolSize = 14;
inline constexpr std::size_t kTypeOffset = 42;
inline constexpr std::size_t kClassOffset = 44;
inline constexpr std::size_t kMark1Offset = 46;
inline constexpr std::size_t kMark2Offset = 48;
inline constexpr std::size_t kTextOffset = 50;
inline constexpr std::size_t kTextSize = 26;
inline constexpr std::size_t kCodeOffset = 76;
inline constexpr std::size_t kCodeSize = 2;
inline constexpr std::size_t kPriceOffset = 78;
inline constexpr std::size_t kDayOffset = 86;
inline constexpr std::size_t kMonthOffset = 87;
inline constexpr std::size_t kYearOffset = 88;
inline constexpr std::size_t kNumberOffset = 90;
inline constexpr std::size_t kRecordSize = 92;

inline constexpr std::uint16_t kMark1 = 0xAFED;
inline constexpr std::uint16_t kMark2 = 0xFACE;

static_assert(kSymbolOffset == kNameOffset + kNameSize);
static_assert(kTypeOffset == kSymbolOffset + kSymbolSize);
static_assert(kTextOffset == kMark2Offset + 2);
static_assert(kCodeOffset == kTextOffset + kTextSize);
static_assert(kPriceOffset == kCodeOffset + kCodeSize);
static_assert(kDayOffset == kPriceOffset + 8);
static_assert(kRecordSize == kNumberOffset + 2);

}  // namespace secinfo_layout

}  // namespace portimport
