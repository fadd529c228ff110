// Expansion of box formats with typed values, and the field table that a
// repaint uses.
#include "deltas/screen/msg_format.h"

#include <gtest/gtest.h>

namespace {

using namespace deltas;

// Widths are minimums: 1234567 under %5d prints all seven digits and pushes the rest right. A
// value of another kind is converted, not rejected, so "12x" under %d gives 12.
TEST(DeltasMsgFormat, ExpandsLikePrintf) {
  struct Case {
    const char* format;
    // Values are used up in order and a * takes one as its width, so "%*d|%-*s|" needs four: 4 and
    // 7, then 3 and "a".
    std::vector<MsgValue> values;
    const char* expected;
  } cases[] = {
      {"%6ld|%-6d|%06d", {42L, 7, -3}, "    42|7     |-00003"},
      {"(%15s)", {"abc"}, "(            abc)"},
      {"%-5s|%.2s|%5.1f", {"ab", "xyz", 2.25}, "ab   |xy|  2.2"},
      {"100%% %c%x", {'A', 255}, "100% Aff"},
      {"%*d|%-*s|", {4, 7, 3, "a"}, "   7|a  |"},
      {"%d %s", {}, "0 "},                           // missing values
      {"%d|%s|%f", {"12x", 5, 1}, "12|5|1.000000"},  // values of another kind
      {"%q stays", {1}, "%q stays"},                 // no such conversion
      {"ends in %", {}, "ends in %"},
      {"%5d %5d", {1234567, 1}, "1234567     1"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandMsgFormat(c.format, c.values).text, c.expected) << c.format;
}

// Positions rest on declared widths, so they hold whatever the values' lengths: the third field is
// at 31 + 6 + 3 = 40, though the eight digits before it really push it to 42.
TEST(DeltasMsgFormat, FieldsCountEarlierFieldsAtTheirWidth) {
  const MsgExpansion e =
      ExpandMsgFormat("** Update **\n(%15s)\n%6ld   %6ld\n%%%3d", {"Open Delta", 12345678L, 2L, 9});
  // Stops here on a wrong count, since the loop below indexes four fields unchecked.
  ASSERT_EQ(e.fields.size(), 4u);
  struct Want {
    // Lines count from 1, columns and text_pos from 0.
    int line, column, width, text_pos;
    const char* value;
  } want[] = {{2, 1, 15, 14, "     Open Delta"},
              {3, 0, 6, 31, "12345678"},
              {3, 9, 6, 40, "     2"},  // counted as if the first took 6
              {4, 1, 3, 48, "  9"}};    // "%%" is one character
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(e.fields[i].line, want[i].line) << i;
    EXPECT_EQ(e.fields[i].column, want[i].column) << i;
    EXPECT_EQ(e.fields[i].width, want[i].width) << i;
    EXPECT_EQ(e.fields[i].text_pos, want[i].text_pos) << i;
    EXPECT_EQ(e.fields[i].value, want[i].value) << i;
  }
  EXPECT_EQ(ExpandMsgFormat("%-60s", {"x"}).fields.at(0).width, 60);
}

TEST(DeltasMsgFormat, SplitLines) {
  EXPECT_EQ(SplitLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  // A newline separates lines, so a trailing one adds an empty last line.
  EXPECT_EQ(SplitLines("end\n"), (std::vector<std::string>{"end", ""}));
  EXPECT_EQ(SplitLines(""), (std::vector<std::string>{""}));
}

}  // namespace
