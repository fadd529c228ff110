#include "deltas/screen/msg_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace deltas {

namespace {

// A real loses its fraction toward zero (-2.7 gives -2), and a text without a leading number gives
// 0.
long long as_integer(const MsgValue& v) {
  switch (v.kind) {
    case MsgValue::Kind::None: return 0;
    case MsgValue::Kind::Integer: return v.integer;
    case MsgValue::Kind::Real: return static_cast<long long>(v.real);
    case MsgValue::Kind::Text: return std::strtoll(v.text.c_str(), nullptr, 10);
    case MsgValue::Kind::Address: return static_cast<long long>(reinterpret_cast<std::uintptr_t>(v.address));
  }
  return 0;
}

double as_real(const MsgValue& v) {
  switch (v.kind) {
    case MsgValue::Kind::None: return 0.0;
    case MsgValue::Kind::Integer: return static_cast<double>(v.integer);
    case MsgValue::Kind::Real: return v.real;
    case MsgValue::Kind::Text: return std::strtod(v.text.c_str(), nullptr);
    case MsgValue::Kind::Address: return 0.0;
  }
  return 0.0;
}

std::string as_text(const MsgValue& v) {
  char buf[64];
  switch (v.kind) {
    case MsgValue::Kind::None: return {};
    case MsgValue::Kind::Integer: std::snprintf(buf, sizeof buf, "%lld", v.integer); return buf;
    // %g keeps six significant digits: 1234567.0 becomes 1.23457e+06.
    case MsgValue::Kind::Real: std::snprintf(buf, sizeof buf, "%g", v.real); return buf;
    case MsgValue::Kind::Text: return v.text;
    case MsgValue::Kind::Address: std::snprintf(buf, sizeof buf, "%p", v.address); return buf;
  }
  return {};
}

// snprintf of one conversion into a string of any length.
template <typename T>
std::string format_one(const std::string& conversion, T value) {
  // The first call only measures. The string then gets one byte more for the terminator, which the
  // final resize cuts off again.
  int n = std::snprintf(nullptr, 0, conversion.c_str(), value);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), conversion.c_str(), value);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// The state of one expansion: the values still to take, and where the text
// written so far ends (line, column and position in the text).
class Expansion {
 public:
  Expansion(std::string_view format, const std::vector<MsgValue>& values)
      : format_(format), values_(values) {}

  // The next value; a value past the last is empty.
  MsgValue take() {
    if (next_value_ < values_.size()) return values_[next_value_++];
    ++next_value_;
    return MsgValue{};
  }

  // One character of the format that is copied as text.
  void copy_char(char ch) {
    out_.text.push_back(ch);
    if (ch == '\n') {
      ++line_;
      column_ = 0;
    } else {
      ++column_;
    }
    ++text_pos_;
  }

  // The characters [from, to) of the format copied as they are, on one line.
  void copy_verbatim(std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      out_.text.push_back(format_[k]);
      ++column_;
      ++text_pos_;
    }
  }

  // A converted value; it takes `width` columns of the line whatever its length.
  void add_field(int width, const std::string& value) {
    // A '\n' inside a value would break the line count; box texts have none.
    MsgField field;
    field.line = line_;
    field.column = column_;
    field.width = width;
    field.text_pos = text_pos_;
    field.value = value;
    out_.fields.push_back(field);
    out_.text += value;
    column_ += width;
    text_pos_ += width;
  }

  std::string_view format() const { return format_; }
  MsgExpansion result() { return std::move(out_); }

 private:
  std::string_view format_;
  const std::vector<MsgValue>& values_;
  std::size_t next_value_ = 0;
  MsgExpansion out_;
  int line_ = 1, column_ = 0, text_pos_ = 0;
};

// One conversion of the format: what stands between its '%' and its letter.
struct Directive {
  std::string flags;
  bool left = false;
  int width = 0;
  int precision = -1;
  std::size_t letter = 0;  // the position of the conversion letter
  bool complete = false;   // false: the format ends before the letter
};

// A width or precision written as digits from position `j`, at most 4096.
int read_count(std::string_view format, std::size_t& j, int start) {
  int n = start;
  while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
    n = n * 10 + (format[j] - '0');
    if (n > 4096) n = 4096;
    ++j;
  }
  return n;
}

// Flags, width, precision and length letters of the conversion whose '%' is
// at `percent`; a '*' takes its count from the values.
Directive read_directive(Expansion& e, std::size_t percent) {
  const std::string_view format = e.format();
  Directive directive;
  std::size_t j = percent + 1;
  while (j < format.size() && std::strchr("-+ 0#", format[j])) directive.flags.push_back(format[j++]);
  directive.left = directive.flags.find('-') != std::string::npos;
  if (j < format.size() && format[j] == '*') {
    long long w = as_integer(e.take());
    if (w < 0) {
      directive.left = true;
      w = -w;
    }
    directive.width = static_cast<int>(w > 4096 ? 4096 : w);
    ++j;
  } else {
    directive.width = read_count(format, j, 0);
  }
  if (j < format.size() && format[j] == '.') {
    ++j;
    if (j < format.size() && format[j] == '*') {
      long long p = as_integer(e.take());
      directive.precision = p < 0 ? -1 : static_cast<int>(p > 4096 ? 4096 : p);
      ++j;
    } else {
      directive.precision = read_count(format, j, 0);
    }
  }
  while (j < format.size() && std::strchr("hlLqjzt", format[j])) ++j;
  directive.letter = j;
  directive.complete = j < format.size();
  return directive;
}

// The conversion without its length and letter, as snprintf takes it.
std::string conversion_prefix(const Directive& directive) {
  std::string conversion = "%";
  for (char f : directive.flags)
    if (f != '-') conversion.push_back(f);
  if (directive.left) conversion.push_back('-');
  if (directive.width > 0) conversion += std::to_string(directive.width);
  if (directive.precision >= 0) conversion += "." + std::to_string(directive.precision);
  return conversion;
}

// The next value converted by the letter `conv`; false for a letter that is
// no conversion (nothing is taken then).
bool convert_value(Expansion& e, char conv, const std::string& conversion, std::string* value) {
  switch (conv) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X': *value = format_one(conversion + "ll" + conv, as_integer(e.take())); return true;
    case 'c':
      *value =
          format_one(conversion + "c", static_cast<int>(static_cast<unsigned char>(as_integer(e.take()))));
      return true;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A': *value = format_one(conversion + conv, as_real(e.take())); return true;
    case 's': *value = format_one(conversion + "s", as_text(e.take()).c_str()); return true;
    case 'p': {
      MsgValue v = e.take();
      *value = format_one(conversion + "p", v.kind == MsgValue::Kind::Address ? v.address : nullptr);
      return true;
    }
    default: return false;
  }
}

}  // namespace

MsgExpansion ExpandMsgFormat(std::string_view format, const std::vector<MsgValue>& values) {
  Expansion e(format, values);
  std::size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '%') {
      e.copy_char(format[i++]);
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      e.copy_verbatim(i, i + 1);
      i += 2;
      continue;
    }
    const Directive directive = read_directive(e, i);
    if (!directive.complete) {
      // A format that ends inside a conversion: the rest is copied as it is.
      e.copy_verbatim(i, format.size());
      break;
    }
    std::string value;
    if (convert_value(e, format[directive.letter], conversion_prefix(directive), &value)) {
      e.add_field(directive.width, value);
    } else {
      e.copy_verbatim(i, directive.letter + 1);
    }
    i = directive.letter + 1;
  }
  return e.result();
}

// Gives one line more than there are newlines, so an empty text is one empty line and "a\n" is "a"
// and an empty line. This agrees with the line numbers in MsgField.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

}  // namespace deltas
