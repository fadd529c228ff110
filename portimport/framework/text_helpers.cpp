/*
 * Scans, trims and formats the texts that come in from the exports and go out to the import file.
 * Amounts enter through ParseDecimal, may pass through PriceToFraction and leave through
 * ImpNumber, whose 15 digits keep the decimals that carry the 256ths. The ASCII helpers at the end
 * only forward to the dos functions.
 */
#include "portimport/framework/text_helpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/ascii.h"
#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_text.h"

namespace portimport {

void TrimRight(std::string* text) {
  std::size_t n = text->size();
  while (n > 0 && (*text)[n - 1] == ' ') --n;
  text->resize(n);
}

double ParseDecimal(std::string_view text) {
  double value = 0.0;
  int decimals = 0;
  bool point = false;
  bool negative = false;
  bool digits = false;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      // For "12.5" the value runs 1, 12, 125 with one decimal counted, and is scaled down once
      // after the loop.
      value = value * 10.0;
      value = static_cast<double>(c - '0') + value;
      if (point) ++decimals;
      digits = true;
    } else if (c == '.') {
      point = true;
    } else if (c == ' ') {
      break;
    } else if (c == '-' && !digits) {
      negative = true;
    }
    // any other character is skipped
  }
  if (point) {
    // one rounded product per decimal, as the stored amounts were computed
    for (int d = 0; d < decimals; ++d) value = value * 0.1;
  }
  // Zero is left alone, as a negative zero would be printed by ImpNumber as "-0".
  if (negative && value != 0.0) value = -value;
  return value;
}

std::string TodayString() {
  dos::DateTime t = dos::now();
  return dos::format("%02d/%02d/%d ", t.month, t.day, t.year);
}

// "MM/DD/" takes characters 0 to 5, and atoi stops at the trailing blank.
int TodayYear() { return std::atoi(TodayString().c_str() + 6); }

int PriceToFraction(double* price) {
  // trunc rounds toward zero, so the whole part and the fraction have the same sign.
  double i = std::trunc(*price);
  double f = *price - i;
  // An infinity or a NaN has no fraction to convert (and no integer form).
  if (f == 0.0 || !std::isfinite(f)) return 0;
  int n = static_cast<int>(f * 256.0);  // toward zero: -255 .. 255
  *price = n * 0.001 + i;
  return 0;
}

std::string ImpNumber(double value) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

std::string QuoteSafe(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '"') c = '\'';
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) { return dos::ascii_equal_nocase(a, b); }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return dos::ascii_starts_with_nocase(text, prefix);
}

std::string UpperAscii(std::string_view text) { return dos::ascii_upper(text); }

}  // namespace portimport
