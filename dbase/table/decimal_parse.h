// The one reader of decimal numbers in texts (numeric fields, VAL).
//
// It reads what the C library's decimal conversion reads, independent of
// the locale: leading white space, an optional sign, digits with an
// optional decimal point (at least one digit), and an optional exponent
// ("e" or "E", optional sign, digits; taken only when a digit follows). The
// longest such prefix counts; "inf", "nan" and hexadecimal forms are never
// taken. A number too large for a double gives plus or minus HUGE_VAL, one
// too small gives zero, as the C conversion does.
#pragma once

#include <cstddef>
#include <string_view>

namespace dbase {

struct DecimalNumber {
  double value = 0.0;      // 0.0 when no number was read
  std::size_t length = 0;  // characters consumed, blanks included; 0 when none
};

DecimalNumber parse_decimal(std::string_view text);

}  // namespace dbase
