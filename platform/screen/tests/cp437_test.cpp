/*
 * Checks the mapping between code page 437 and Unicode in both directions, and the UTF-8 form of a
 * code. Low codes stand for the glyphs on the screen, not for control characters: 1 is a face and
 * 127 a house. from_unicode answers -1 for a character that has no code.
 */
#include "platform/screen/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Cp437, CharactersTheDialogsDraw) {
  struct Case {
    int code;
    char32_t u;
  } cases[] = {
      {0xC9, U'╔'}, {0xBB, U'╗'}, {0xC8, U'╚'},      {0xBC, U'╝'}, {0xCD, U'═'}, {0xBA, U'║'}, {0xDA, U'┌'},
      {0xBF, U'┐'}, {0xC0, U'└'}, {0xD9, U'┘'},      {0xC4, U'─'}, {0xB3, U'│'}, {0xD5, U'╒'}, {0xB8, U'╕'},
      {0xD4, U'╘'}, {0xBE, U'╛'}, {0xD6, U'╓'},      {0xB7, U'╖'}, {0xD3, U'╙'}, {0xBD, U'╜'}, {0xDF, U'▀'},
      {0xDB, U'█'}, {0xB0, U'░'}, {0x11, U'◄'},      {0x1E, U'▲'}, {0x1F, U'▼'}, {0x01, U'☺'}, {0x7F, U'⌂'},
      {0x80, U'Ç'}, {0xE1, U'ß'}, {0xFF, U'\u00A0'}, {'A', U'A'},  {' ', U' '},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437::to_unicode(static_cast<std::uint8_t>(c.code)), c.u) << c.code;
    EXPECT_EQ(cp437::from_unicode(c.u), c.code) << c.code;
  }
}

TEST(Cp437, EveryCodeHasItsOwnCharacterAndComesBack) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    char32_t u = cp437::to_unicode(static_cast<std::uint8_t>(code));
    // insert reports false for a character already seen; two codes sharing one character could not
    // both come back through from_unicode.
    EXPECT_TRUE(seen.insert(u).second) << code;
    EXPECT_EQ(cp437::from_unicode(u), code);
  }
}

TEST(Cp437, CharactersOutsideTheCodePage) {
  EXPECT_EQ(cp437::from_unicode(U'€'), -1);
  EXPECT_EQ(cp437::from_unicode(U'\u0008'), -1);  // control characters are not glyphs
  EXPECT_EQ(cp437::from_unicode(0x1F600), -1);
}

TEST(Cp437, Utf8) {
  // Code 0 is written as a plain space, although to_unicode must keep it apart from code 32 for
  // the round trip.
  EXPECT_EQ(cp437::to_utf8(0), " ");
  EXPECT_EQ(cp437::to_utf8('x'), "x");
  EXPECT_EQ(cp437::to_utf8(0xDB), "\xE2\x96\x88");
  EXPECT_EQ(cp437::to_utf8(0x82), "\xC3\xA9");
}

}  // namespace
