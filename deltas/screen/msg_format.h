// The printf-style texts of deltas' message boxes, with typed values in
// place of a C variable argument list. A box format is expanded once into
// its text, and its conversion fields are listed with where they stand, so
// that a box can later repaint only its fields (box type 2).
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace deltas {

// One value of a box text: an integer, a real number, a text or an address.
struct MsgValue {
  // None: no value (reads as 0 or an empty text).
  enum class Kind { None, Integer, Real, Text, Address };
  Kind kind = Kind::None;
  long long integer = 0;
  double real = 0.0;
  std::string text;
  const void* address = nullptr;

  MsgValue() = default;
  template <std::integral T>
  MsgValue(T v) : kind(Kind::Integer), integer(static_cast<long long>(v)) {}  // NOLINT: implicit on purpose
  template <std::floating_point T>
  MsgValue(T v) : kind(Kind::Real), real(static_cast<double>(v)) {}  // NOLINT
  MsgValue(const char* s) : kind(Kind::Text), text(s ? s : "") {}    // NOLINT
  MsgValue(std::string s) : kind(Kind::Text), text(std::move(s)) {}  // NOLINT
  MsgValue(std::string_view s) : kind(Kind::Text), text(s) {}        // NOLINT
  static MsgValue Address(const void* p) {
    MsgValue v;
    v.kind = Kind::Address;
    v.address = p;
    return v;
  }
};
using MsgValues = std::initializer_list<MsgValue>;

// One conversion field of a format ("%6ld", "%-60s"; "%%" is none).
struct MsgField {
  int line = 1;       // line of the text, from 1
  int column = 0;     // column in its line, as if every earlier field of the line took its width
  int width = 0;      // the field width with the sign dropped ("%-60s": 60); 0 when none is given
  int text_pos = 0;   // the same count over the whole text
  std::string value;  // this field's own expansion
};

struct MsgExpansion {
  std::string text;
  std::vector<MsgField> fields;
};

// Expands the format with the values as printf does for the conversions
// d i u o x X c s f e E g G p and the length letters h l ll L z j t (which
// only tell the size in C and are taken from the value here). A value of
// another kind than its conversion wants is converted (a text as a number
// reads its leading number; a number as text prints as "%lld" / "%g");
// missing values count as 0 or an empty text. '*' widths and precisions
// take an integer value. An unknown conversion letter is copied as it is.
MsgExpansion ExpandMsgFormat(std::string_view format, const std::vector<MsgValue>& values);

// Splits a text at '\n'.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace deltas
