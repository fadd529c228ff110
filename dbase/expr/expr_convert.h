// Conversions of the expression engine between dates, numbers and texts.
#pragma once

#include <cstdint>

#include "dbase/expr/expr_value.h"

namespace dbase {

// Longest text that ex_valtostr builds.
inline constexpr int kExTextMax = 256;

struct ExText {
  std::uint16_t length = 0;
  const char* text = nullptr;
};

// A number truncated towards zero to a whole number that fits 32 bits:
// beyond the range it saturates, and a value that is not a number gives 0.
std::int32_t ex_toint(double n);

// Year, month and day of a day number. False for a blank date and for day
// numbers outside 1 March of year 0 to 31 December 9999, which the
// conversions to texts and parts treat as blank.
bool ex_datesplit(DbDayNumber day, int* year, int* month, int* day_of_month);

// A day number plus a number of days, kept inside 32 bits.
DbDayNumber ex_dateadd(DbDayNumber day, double days);

// "mm/dd/yyyy" (month, then day, then year) read as a day number: the two
// slashes are required (kExBadDate); a year below 100 with a month and a day
// gets 1900 added.
DbDayNumber ex_ctod(const char* text);

// "%02d/%02d/%04d" of a date value, month first when the low byte of
// `order` is 0, day first otherwise; "  /  /    " for a blank date. Valid
// until the next call of ex_dtoc or ex_valtostr.
const char* ex_dtoc(const ExValue* value, int order);

// The value as text, padded with blanks to `width` (numbers printed with
// "%*.*f"). A text wider than kExTextMax raises kExTooWide. Valid until the
// next call of ex_dtoc or ex_valtostr.
ExText ex_valtostr(const ExValue* value, int width, int decimals);

}  // namespace dbase
