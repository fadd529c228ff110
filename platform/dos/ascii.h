// Case folding of ASCII letters, the one way the programs fold case.
//
// Only A-Z and a-z have a case: every other byte (digits, punctuation, the
// code page 437 letters above 7Fh) stays as it is. Nothing here reads the C
// locale, so the programs fold the same bytes in any locale (std::toupper and
// strcasecmp would fold Latin-1 letters under a Latin-1 locale, turning code
// page 437 box characters into others).
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

template <std::integral C>
constexpr bool ascii_is_upper(C c) {
  return c >= 'A' && c <= 'Z';
}
template <std::integral C>
constexpr bool ascii_is_lower(C c) {
  return c >= 'a' && c <= 'z';
}
template <std::integral C>
constexpr bool ascii_is_letter(C c) {
  return ascii_is_upper(c) || ascii_is_lower(c);
}

// The letter in the other case; any other value (a key code, a byte above
// 7Fh) comes back unchanged, in the type it came.
template <std::integral C>
constexpr C ascii_upper(C c) {
  return ascii_is_lower(c) ? static_cast<C>(c - 'a' + 'A') : c;
}
template <std::integral C>
constexpr C ascii_lower(C c) {
  return ascii_is_upper(c) ? static_cast<C>(c - 'A' + 'a') : c;
}

inline std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Equal when the texts differ at most in the case of ASCII letters.
constexpr bool ascii_equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

constexpr bool ascii_starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii_equal_nocase(text.substr(0, prefix.size()), prefix);
}
constexpr bool ascii_ends_with_nocase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && ascii_equal_nocase(text.substr(text.size() - suffix.size()), suffix);
}

// The first n characters of two NUL-terminated texts compared without regard
// to the case of ASCII letters, as strnicmp does: a text shorter than n
// matches only a text that ends at the same place.
constexpr bool ascii_equal_nocase_n(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

}  // namespace dos
