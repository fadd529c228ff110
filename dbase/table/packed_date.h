// Dates of the dBASE table library.
//
// A packed date holds year << 16 | month << 8 | day; a day number is the
// Julian Day Number minus 1,720,995 on the proleptic Gregorian calendar
// (1 January 1900 is 694,026). 0 means no date in both forms.
#pragma once

#include <cstdint>

namespace dbase {

using PackedDate = std::uint32_t;
using DbDayNumber = std::int32_t;

// Offset from a day number to the Julian Day Number (order keys store JDNs).
inline constexpr std::int32_t kJulianDayOffset = 1720995;

// Month and day keep their low 8 bits; the year its low 16.
inline PackedDate pack_date(int year, int month, int day) {
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(year)) << 16) |
         (static_cast<std::uint32_t>(month & 0xFF) << 8) | static_cast<std::uint32_t>(day & 0xFF);
}
inline int packed_year(PackedDate d) { return static_cast<std::int16_t>(d >> 16); }
inline int packed_month(PackedDate d) { return static_cast<int>((d >> 8) & 0xFF); }
inline int packed_day(PackedDate d) { return static_cast<int>(d & 0xFF); }

// Month and day are not validated: a day past the month's end counts on
// into the next month (1995-02-30 is 1995-03-02).
DbDayNumber date_to_daynum(PackedDate date);
// Undoes date_to_daynum for every date from 1 March of year 0 on.
PackedDate daynum_to_date(DbDayNumber day);

}  // namespace dbase
