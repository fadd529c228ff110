#include "platform/dos/ascii.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdint>
#include <string>

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_find.h"
#include "platform/dos/dos_path.h"
#include "testsupport/scoped_locale.h"
#include "testsupport/scratch_dir.h"

namespace {

// Only A-Z and a-z change, and each into the other; checked for every byte
// in every type the callers pass.
void ExpectOnlyAsciiLettersFold() {
  for (int i = 0; i < 256; ++i) {
    const bool upper = i >= 'A' && i <= 'Z';
    const bool lower = i >= 'a' && i <= 'z';
    const int up = lower ? i - 'a' + 'A' : i;
    const int down = upper ? i - 'A' + 'a' : i;
    SCOPED_TRACE(i);
    EXPECT_EQ(dos::ascii_is_upper(i), upper);
    EXPECT_EQ(dos::ascii_is_lower(i), lower);
    EXPECT_EQ(dos::ascii_is_letter(i), upper || lower);
    EXPECT_EQ(dos::ascii_upper(i), up);
    EXPECT_EQ(dos::ascii_lower(i), down);
    const auto byte = static_cast<std::uint8_t>(i);
    EXPECT_EQ(dos::ascii_upper(byte), static_cast<std::uint8_t>(up));
    EXPECT_EQ(dos::ascii_lower(byte), static_cast<std::uint8_t>(down));
    const auto c = static_cast<char>(i);
    EXPECT_EQ(dos::ascii_upper(c), static_cast<char>(up));
    EXPECT_EQ(dos::ascii_lower(c), static_cast<char>(down));
  }
}

TEST(Ascii, OnlyAsciiLettersHaveACase) {
  ExpectOnlyAsciiLettersFold();
  // Key codes beyond a byte (an extended key whose low byte is a letter)
  // stay as they are.
  EXPECT_EQ(dos::ascii_upper(0x100 + 'a'), 0x100 + 'a');
  EXPECT_EQ(dos::ascii_upper(-1), -1);
  EXPECT_EQ(dos::ascii_upper(std::string("kdzSec.dbf\x84")), "KDZSEC.DBF\x84");
  EXPECT_EQ(dos::ascii_lower(std::string("KDZSEC.DBF\x8E")), "kdzsec.dbf\x8E");
}

TEST(Ascii, ComparesWithoutRegardToCase) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t n;
    bool equal;    // whole texts
    bool equal_n;  // the first n characters, as strnicmp
  };
  const Case cases[] = {
      {"-flat", "-FLAT", 5, true, true},
      {"-fl", "-flat", 5, false, false},    // a shorter text ends where the other goes on
      {"-flatx", "-flat", 5, false, true},  // only n characters count
      {"-FLAT", "-flat", 0, true, true},
      {"", "", 3, true, true},
      {"a[", "A{", 2, false, false},      // '[' and '{' are no letters
      {"\x84", "\x8E", 1, false, false},  // nor are code page 437 letters
      {"schema.btr", "SCHEMA.BTR", 99, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(dos::ascii_equal_nocase(c.a, c.b), c.equal);
    EXPECT_EQ(dos::ascii_equal_nocase_n(c.a, c.b, c.n), c.equal_n);
  }
  EXPECT_TRUE(dos::ascii_starts_with_nocase("Quicken Data", "QUICKEN"));
  EXPECT_FALSE(dos::ascii_starts_with_nocase("QUI", "QUICKEN"));
  EXPECT_TRUE(dos::ascii_ends_with_nocase("PORT.BTR", ".btr"));
  EXPECT_FALSE(dos::ascii_ends_with_nocase("tr", ".btr"));
}

// Under a Latin-1 locale the C library folds bytes above 7Fh (E4h and C4h
// are one letter there, two unrelated characters in code page 437); the
// helpers and the DOS services built on them do not.
TEST(Ascii, ALatin1LocaleChangesNothing) {
  testsupport::ScopedLocale latin1(LC_CTYPE, "de_DE", "ISO-8859-1");
  ASSERT_TRUE(latin1.ok())
      << "no Latin-1 locale could be made (scripts/setup.sh installs the locale sources)";
  ASSERT_EQ(std::toupper(0xE4), 0xC4);  // the locale folds

  ExpectOnlyAsciiLettersFold();
  EXPECT_FALSE(dos::ascii_equal_nocase("\xE4", "\xC4"));

  testsupport::ScratchDir dir;
  dir.write("\xC4X.DAT", "x");
  const std::string base = dir.path();
  // The existing "\xC4X.DAT" is not the file "\xE4x.dat".
  EXPECT_EQ(dos::host_path(base + "\\\xE4x.dat"), base + "/\xE4x.dat");
  EXPECT_EQ(dos::host_path(base + "\\\xC4x.dat"), base + "/\xC4X.DAT");
  dos::FindData fd;
  EXPECT_EQ(dos::find_first(base + "\\\xE4*.*", 0, &fd), dos::kErrNoMoreFiles);
  EXPECT_EQ(dos::find_first(base + "\\\xC4*.*", 0, &fd), dos::kOk);
  // No drive letter but A to Z.
  EXPECT_EQ(dos::parse_path("\xE4:x").drive, 0);
  EXPECT_EQ(dos::parse_path("e:x").drive, 5);
}

}  // namespace
