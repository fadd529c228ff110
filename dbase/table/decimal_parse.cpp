#include "dbase/table/decimal_parse.h"

#include <charconv>
#include <cmath>
#include <string>

namespace dbase {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// White space of the C locale.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

DecimalNumber parse_decimal(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && is_space(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t mantissa = i;
  std::size_t digits = 0;
  // Decimal magnitude of the first non-zero digit, to tell overflow from
  // underflow when the value does not fit a double.
  long magnitude = 0;
  bool seen_nonzero = false;
  bool after_point = false;
  for (; i < n; ++i) {
    char c = text[i];
    if (is_digit(c)) {
      ++digits;
      if (!seen_nonzero && c != '0') seen_nonzero = true;
      if (after_point) {
        if (!seen_nonzero) --magnitude;
      } else if (seen_nonzero) {
        ++magnitude;
      }
    } else if (c == '.' && !after_point) {
      after_point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return {};
  std::size_t end = i;
  long exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool exp_negative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) {
      exp_negative = text[j] == '-';
      ++j;
    }
    if (j < n && is_digit(text[j])) {
      for (; j < n && is_digit(text[j]); ++j)
        if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
      if (exp_negative) exponent = -exponent;
      end = j;
    }
  }
  std::string number(text.substr(mantissa, end - mantissa));
  // from_chars takes no '+' in the exponent's place only after 'e', which it
  // accepts; the leading sign was removed above.
  double value = 0.0;
  auto r = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    value = seen_nonzero && magnitude + exponent > 0 ? HUGE_VAL : 0.0;
  } else if (r.ec != std::errc() || r.ptr != number.data() + number.size()) {
    value = 0.0;  // cannot happen for the text scanned above
  }
  return {negative ? -value : value, end};
}

}  // namespace dbase
