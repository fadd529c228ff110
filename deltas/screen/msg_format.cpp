/*
 * Turns a printf-style format and a list of typed values into finished text and a list of where
 * its conversions stand. ExpandMsgFormat walks the format once; for each known conversion it
 * builds a new specifier, converts the next value to the type that specifier needs and prints it
 * through format_one, so the caller's format never reaches snprintf directly. Field positions
 * count declared widths, while the text receives the values at their real length.
 */
#include "deltas/screen/msg_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

}  // namespace

MsgExpansion ExpandMsgFormat(std::string_view format, const std::vector<MsgValue>& values) {
  MsgExpansion out;
  std::size_t next_value = 0;
  // Values are used strictly in order, so a '*' takes its value before the one that is printed.
  auto take = [&]() -> MsgValue {
    if (next_value < values.size()) return values[next_value++];
    ++next_value;
    return MsgValue{};
  };
  int line = 1, column = 0, text_pos = 0;

  std::size_t i = 0;
  while (i < format.size()) {
    char ch = format[i];
    if (ch != '%') {
      out.text.push_back(ch);
      if (ch == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
      // Unlike column, text_pos counts the newline and runs on across lines.
      ++text_pos;
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out.text.push_back('%');
      ++column;
      ++text_pos;
      i += 2;
      continue;
    }
    // One conversion: flags, width, precision, length letters, the letter.
    std::size_t j = i + 1;
    std::string flags;
    while (j < format.size() && std::strchr("-+ 0#", format[j])) flags.push_back(format[j++]);
    int width = 0;
    bool left = flags.find('-') != std::string::npos;
    if (j < format.size() && format[j] == '*') {
      long long w = as_integer(take());
      // A negative '*' width means left-justified, as in printf: -6 with the value 42 gives "42"
      // and four blanks.
      if (w < 0) {
        left = true;
        w = -w;
      }
      width = static_cast<int>(w > 4096 ? 4096 : w);
      ++j;
    } else {
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
        width = width * 10 + (format[j] - '0');
        // Capping after each digit keeps the product small: 99999 reaches 9999, is cut to 4096,
        // becomes 40969 and is cut again.
        if (width > 4096) width = 4096;
        ++j;
      }
    }
    // -1 stands for no precision, which differs from 0: a bare '.' means 0, and a negative '*'
    // goes back to -1.
    int precision = -1;
    if (j < format.size() && format[j] == '.') {
      ++j;
      precision = 0;
      if (j < format.size() && format[j] == '*') {
        long long p = as_integer(take());
        precision = p < 0 ? -1 : static_cast<int>(p > 4096 ? 4096 : p);
        ++j;
      } else {
        while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
          precision = precision * 10 + (format[j] - '0');
          if (precision > 4096) precision = 4096;
          ++j;
        }
      }
    }
    while (j < format.size() && std::strchr("hlLqjzt", format[j])) ++j;
    if (j >= format.size()) {
      // A format that ends inside a conversion: the rest is copied as it is.
      for (std::size_t k = i; k < format.size(); ++k) {
        out.text.push_back(format[k]);
        ++column;
        ++text_pos;
      }
      break;
    }
    char conv = format[j];
    // Length letters are left out, because integers are always passed as long long with "ll":
    // "%-6ld" becomes "%-6lld". '-' is added once at the end, whether it came from a flag or from
    // a negative width.
    std::string conversion = "%";
    for (char f : flags)
      if (f != '-') conversion.push_back(f);
    if (left) conversion.push_back('-');
    if (width > 0) conversion += std::to_string(width);
    if (precision >= 0) conversion += "." + std::to_string(precision);

    std::string value;
    bool known = true;
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X': value = format_one(conversion + "ll" + conv, as_integer(take())); break;
      case 'c':
        // Only the low byte counts: 321 prints as character 65, 'A'.
        value =
            format_one(conversion + "c", static_cast<int>(static_cast<unsigned char>(as_integer(take()))));
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A': value = format_one(conversion + conv, as_real(take())); break;
      // The temporary string lives until the full expression ends, so its pointer stays valid
      // throughout format_one.
      case 's': value = format_one(conversion + "s", as_text(take()).c_str()); break;
      case 'p': {
        MsgValue v = take();
        value = format_one(conversion + "p", v.kind == MsgValue::Kind::Address ? v.address : nullptr);
        break;
      }
      default: known = false; break;
    }
    if (!known) {
      for (std::size_t k = i; k <= j; ++k) {
        out.text.push_back(format[k]);
        ++column;
        ++text_pos;
      }
      i = j + 1;
      continue;
    }
    // A '\n' inside a value would break the line count; box texts have none.
    MsgField field;
    field.line = line;
    field.column = column;
    field.width = width;
    field.text_pos = text_pos;
    field.value = value;
    out.fields.push_back(field);
    out.text += value;
    // Advances by the declared width, not the value's length: in "Added %6ld of %6ld" the fields
    // stand at columns 6 and 16 even if the first value has eight digits. A field without a width
    // advances nothing.
    column += width;
    text_pos += width;
    i = j + 1;
  }
  return out;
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
