/*
 * Turns numeric rating and kind codes into short texts, and rating texts back into codes. The
 * record formatters read a 16-bit code and hand it to the text builders, which write into one
 * shared buffer, so a result lasts only until the next text of the same sort is built.
 */
#include "dblib/member/bond_texts.h"

#include <cstring>

#include "platform/dos/ascii.h"
#include "platform/dos/le_bytes.h"

namespace dblib {

namespace {

// Ratings at the start, kinds 6 bytes in (at most 15 characters and a NUL).
constexpr std::size_t kKindOff = 6;
char g_text[kKindOff + 16];

constexpr std::int16_t kTopRating = 38;
constexpr std::int16_t kLowestRating = 3;

bool starts_with_nocase(const char* text, const char* word) {
  for (; *word; ++text, ++word)
    if (dos::ascii_upper(*text) != dos::ascii_upper(*word)) return false;
  return true;
}

}  // namespace

const char* RatingText(std::int16_t code) {
  char* out = g_text;
  if (code >= kLowestRating && code <= kTopRating) {
    // Each letter covers nine codes: three repeat counts, each with plus, plain and minus. Code 25
    // gives d = 13, so letter B, two repeats and no sign: BB.
    const int d = kTopRating - code;
    const char letter = static_cast<char>('A' + d / 9);
    const int repeat = 3 - (d % 9) / 3;
    int n = 0;
    for (int i = 0; i < repeat; ++i) out[n++] = letter;
    if (d % 3 == 0) out[n++] = '+';
    if (d % 3 == 2) out[n++] = '-';
    out[n] = 0;
  } else if (code == 2) {
    std::strcpy(out, "CALL");
  } else if (code == 1) {
    std::strcpy(out, "LIQ");
  } else {
    std::strcpy(out, "NR");
  }
  return out;
}

std::int16_t RatingCode(const char* text) {
  if (!text || !*text) return 0;
  // The words are tried before the letter rule, which would otherwise take CALL for a plain C,
  // code 13.
  if (starts_with_nocase(text, "call")) return 2;
  if (starts_with_nocase(text, "liq")) return 1;
  if (starts_with_nocase(text, "nr")) return 0;
  const char a = text[0];
  int r = 1;
  if (text[1] == a) {
    ++r;
    if (text[2] == a) ++r;
  }
  const int d = std::strchr(text, '+') ? 0 : std::strchr(text, '-') ? 2 : 1;
  const char letter = dos::ascii_upper(a);
  if (letter < 'A' || letter > 'D') return 0;
  // The inverse of RatingText: BB gives 3 * 2 - 9 * 66 - 1 + 614 = 25.
  return static_cast<std::int16_t>(3 * r - 9 * letter - d + 614);
}

const char* BondKindText(std::int16_t kind) {
  const char* t = kind == 0 ? "REG" : kind == 1 ? "SF" : kind == 2 ? "OTH" : kind == -1 ? "NA" : "";
  char* out = g_text + kKindOff;
  std::strcpy(out, t);
  return out;
}

const char* RatingField(std::int16_t, std::int16_t, const std::uint8_t* record) {
  return RatingText(record ? le::get_i16(record + kBondRatingOff) : 0);
}
const char* RatingField2(std::int16_t, std::int16_t, const std::uint8_t* record) {
  return RatingText(record ? le::get_i16(record + kBondRating2Off) : 0);
}
const char* BondKindField(std::int16_t, std::int16_t, const std::uint8_t* record) {
  // 0x7FFF matches no kind and so gives an empty text; 0 would read as REG.
  return BondKindText(record ? le::get_i16(record + kBondKindOff) : 0x7FFF);
}
const char* BondKindField2(std::int16_t, std::int16_t, const std::uint8_t* record) {
  return BondKindText(record ? le::get_i16(record + kBondKind2Off) : 0x7FFF);
}

}  // namespace dblib
