/*
 * Checks lookup in a sorted name list, keyword matching at the start of a text, byte search and
 * case conversion. The functions work on plain arrays and explicit counts, so no table is needed.
 */
#include "dbase/table/name_search.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dbase {

namespace {

// The slot is the index of a match, or the place where the name would be inserted: SUBS sorts
// after DATE and before SUBSTR, so 4. Case matters, and lower-case letters sort after upper-case
// ones in ASCII, which puts "date" at the end.
TEST(NameSearch, SortedNames) {
  const char* names[] = {"ABS", "AT", "CHR", "DATE", "SUBSTR", "VAL"};
  struct Case {
    const char* name;
    int found;
    int slot;
  };
  const Case cases[] = {{"ABS", 1, 0}, {"VAL", 1, 5}, {"DATE", 1, 3}, {"SUBS", 0, 4},
                        {"A", 0, 0},   {"ZZZ", 0, 6}, {"date", 0, 6}, {"CHRX", 0, 3}};
  for (const Case& c : cases) {
    int slot = -1;
    EXPECT_EQ(search_sorted_names(names, 6, c.name, &slot), c.found) << c.name;
    EXPECT_EQ(slot, c.slot) << c.name;
  }
  // Starts at -1 to show that the slot is set even for an empty list.
  int slot = -1;
  EXPECT_EQ(search_sorted_names(names, 0, "X", &slot), 0);
  EXPECT_EQ(slot, 0);
}

TEST(NameSearch, KeywordsMatchPrefixesInTableOrder) {
  const char* ops[] = {"<=", "<>", "<", ".AND.", ".OR.", "="};
  EXPECT_EQ(keyword_index(ops, "<=5", 6), 0);
  // The first entry that begins the text wins, so "<=" and "<>" must stand before "<" in the
  // table; otherwise "<=5" would match "<".
  EXPECT_EQ(keyword_index(ops, "<5", 6), 2);
  EXPECT_EQ(keyword_index(ops, ".and.x", 6), 3);
  EXPECT_EQ(keyword_index(ops, ".Or.", 6), 4);
  EXPECT_EQ(keyword_index(ops, "+", 6), -1);
  EXPECT_EQ(keyword_index(ops, "", 6), -1);
}

TEST(NameSearch, FindBytesAndCase) {
  const std::uint8_t buf[] = {'a', 'b', 'c', 'a', 'b', 'd'};
  const std::uint8_t abd[] = {'a', 'b', 'd'};
  // The match at 0 fails on its third byte, and the search must go on to the one at 3.
  EXPECT_EQ(find_bytes(buf, 6, abd, 3), buf + 3);
  EXPECT_EQ(find_bytes(buf, 2, abd, 3), nullptr);
  // The match would need the sixth byte, which lies outside the given count.
  EXPECT_EQ(find_bytes(buf, 5, abd, 3), nullptr);
  std::uint8_t text[] = "aZ9\xe4z";
  upcase_bytes(text, 5);
  // Only ASCII letters change; the digit and the byte 0xE4 stay as they are.
  EXPECT_EQ(std::memcmp(text, "AZ9\xe4Z", 5), 0);
  lowcase_bytes(text, 5);
  EXPECT_EQ(std::memcmp(text, "az9\xe4z", 5), 0);
}

}  // namespace

}  // namespace dbase
