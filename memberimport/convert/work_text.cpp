/*
 * Fits texts into fixed byte fields that end in a NUL, and scales rates by a hundred either way
 * with the multiplication done in double.
 */
#include "memberimport/convert/work_text.h"

#include <cstring>

namespace memberimport {

void PutWorkText(std::uint8_t* field, int size, std::string_view text) {
  if (size <= 0) return;
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  // Keeps one byte for the NUL: with size 4, "abcdef" becomes "abc" and a NUL.
  const std::size_t n =
      text.size() < static_cast<std::size_t>(size - 1) ? text.size() : static_cast<std::size_t>(size - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, static_cast<std::size_t>(size) - n);
}

float PercentToFraction(float value) { return static_cast<float>(static_cast<double>(value) * 0.01); }

float FractionToPercent(float value) { return static_cast<float>(static_cast<double>(value) * 100.0); }

}  // namespace memberimport
