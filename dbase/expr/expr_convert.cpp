/*
 * Turns values of the expression engine into text and back, and keeps day numbers and counts
 * within their ranges. ex_valtostr picks a form by type, ex_dtoc writes dates for it, and pad_to
 * widens a text with blanks. Texts built here share the one buffer g_text, so a caller copies a
 * result before it asks for the next. ex_ctod goes the other way, from month/day/year text to a
 * day number. Errors leave through x_raise_code.
 */
#include "dbase/expr/expr_convert.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "dbase/table/packed_date.h"

namespace dbase {

namespace {

// Day numbers that convert back to a date: 1 March of year 0 and on, up to
// the last day of year 9999.
constexpr DbDayNumber kFirstDay = 125;
DbDayNumber last_day() {
  // Computed on the first call, so no other static object has to be ready before it.
  static const DbDayNumber last = date_to_daynum(pack_date(9999, 12, 31));
  return last;
}

// One buffer for the texts of ex_dtoc and ex_valtostr.
char g_text[kExTextMax + 1];

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A decimal integer (blanks, sign, digits); it stays
// within a range that no date part reaches, so it never overflows.
long read_int(const char** pos) {
  const char* p = *pos;
  while (is_space(*p)) ++p;
  // Blanks alone are passed over, so that "  /  /    " reads as a blank date.
  *pos = p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // The position stays at the offending character, a sign included, so the slash test in ex_ctod
  // then fails on it.
  if (*p < '0' || *p > '9') return 0;
  long v = 0;
  // Further digits are passed over but no longer added: v stops at 999999999 at most, which fits a
  // 32-bit long.
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v < 100000000) v = v * 10 + (*p - '0');
  *pos = p;
  return negative ? -v : v;
}

ExText pad_to(const char* text, std::size_t length, int width) {
  // A width above the limit matters only when blanks would have to be added; a text that already
  // reaches it goes on to the length test.
  if (width > kExTextMax && length < static_cast<std::size_t>(width)) x_raise_code(kExTooWide);
  if (length > kExTextMax) x_raise_code(kExTooWide);
  // A text printed straight into g_text is already in place.
  if (text != g_text) std::memmove(g_text, text, length);
  while (width > 0 && length < static_cast<std::size_t>(width)) g_text[length++] = ' ';
  g_text[length] = '\0';
  return ExText{static_cast<std::uint16_t>(length), g_text};
}

}  // namespace

std::int32_t ex_toint(double n) {
  // NaN must go first: it fails both range tests below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(n)) return 0;
  if (n >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (n <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(n);
}

bool ex_datesplit(DbDayNumber day, int* year, int* month, int* day_of_month) {
  // The outputs stay untouched on false, so callers either preset them or do not read them.
  if (day < kFirstDay || day > last_day()) return false;
  PackedDate d = daynum_to_date(day);
  *year = packed_year(d);
  *month = packed_month(d);
  *day_of_month = packed_day(d);
  return true;
}

DbDayNumber ex_dateadd(DbDayNumber day, double days) {
  // Added in 64 bits so that the sum cannot overflow before it is clamped.
  std::int64_t sum = static_cast<std::int64_t>(day) + ex_toint(days);
  if (sum > std::numeric_limits<DbDayNumber>::max()) return std::numeric_limits<DbDayNumber>::max();
  if (sum < std::numeric_limits<DbDayNumber>::min()) return std::numeric_limits<DbDayNumber>::min();
  return static_cast<DbDayNumber>(sum);
}

DbDayNumber ex_ctod(const char* text) {
  const char* p = text;
  long month = read_int(&p);
  if (*p++ != '/') x_raise_code(kExBadDate);
  long day = read_int(&p);
  if (*p++ != '/') x_raise_code(kExBadDate);
  long year = read_int(&p);
  // "3/4/95" becomes 4 March 1995, while the zeros of a blank date pass unchanged.
  if (year < 100 && month != 0 && day != 0) year += 1900;
  return date_to_daynum(pack_date(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)));
}

const char* ex_dtoc(const ExValue* value, int order) {
  int y, m, d;
  if (!ex_datesplit(value->day, &y, &m, &d)) {
    std::snprintf(g_text, sizeof g_text, "  /  /    ");
  } else if ((order & 0xFF) == 0) {
    std::snprintf(g_text, sizeof g_text, "%02d/%02d/%04d", m, d, y);
  } else {
    std::snprintf(g_text, sizeof g_text, "%02d/%02d/%04d", d, m, y);
  }
  return g_text;
}

ExText ex_valtostr(const ExValue* value, int width, int decimals) {
  switch (value->type) {
    case kDbNumeric: {
      // Bounded before printing: the text must fit the buffer whole.
      if (width > kExTextMax || width < -kExTextMax || decimals > kExTextMax) x_raise_code(kExTooWide);
      // The printf width does the padding here, so pad_to is not needed; a negative width aligns
      // left and negative decimals mean the default of six.
      int n = std::snprintf(g_text, sizeof g_text, "%*.*f", width, decimals, value->number);
      // snprintf returns the full length wanted, so a cut text shows up as n above kExTextMax.
      if (n < 0 || n > kExTextMax) x_raise_code(kExTooWide);
      return ExText{static_cast<std::uint16_t>(n), g_text};
    }
    case kExName: {
      int n = std::snprintf(g_text, sizeof g_text, "@ %.*s", static_cast<int>(value->length),
                            value->text ? value->text : "");
      if (n < 0 || n > kExTextMax) x_raise_code(kExTooWide);
      return pad_to(g_text, static_cast<std::size_t>(n), width);
    }
    case kDbDate: {
      const char* t = ex_dtoc(value, 0);
      return pad_to(t, std::strlen(t), width);
    }
    case kDbLogical: return pad_to(value->flag ? ".T." : ".F.", 3, width);
    case kDbCharacter:
      // The value's own text is returned without a copy or a cut, so it may be longer than
      // kExTextMax and does not lie in g_text.
      if (width < 0 || value->length >= width) return ExText{value->length, value->text};
      return pad_to(value->text, value->length, width);
    case kDbMemo: {
      int n = std::snprintf(g_text, sizeof g_text, "%ld", static_cast<long>(value->memo_block));
      return pad_to(g_text, static_cast<std::size_t>(n), width);
    }
    default: return pad_to("", 0, width);
  }
}

}  // namespace dbase
