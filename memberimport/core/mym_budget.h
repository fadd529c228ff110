// Mode "m": a monthly budget exported by MYM, "qvbudget.txt" in the import
// directory. Line 1 is a heading; every further line is one category,
// comma-separated (a run of commas counts as one separator): token 0 the
// category ("Major" or "Major:Minor", double quotes allowed), tokens 1 and
// 2 unused, then two tokens per month from January on (month m: token
// 3 + 2m). The lines are income lines until the first whose major name
// begins with a character that sorts below the previous line's; from there
// on they are expense lines. A line without a token (empty, or only
// blanks and commas) is passed over. With the sub-option "9" a
// twelve-column export is first rewritten into that layout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "memberimport/core/budget_text.h"

namespace memberimport {

struct CategoryName {
  std::string major;  // at most 29 characters
  std::string minor;  // at most 28 characters; 29 blanks when there is none
};
CategoryName SplitCategoryName(const std::string& token);

// The tokens of a line (without its line end), empty ones skipped.
std::vector<std::string> MymTokens(const std::string& line);

// Budget type of a line by its part and its major name: 10, 20, 30, 40, 50.
std::int16_t MymCategoryType(const std::string& major, bool income);

// Stores one line's category: without a minor name one record; with one,
// first its major with the running minor sum, then the minor: 0, 5 or 6.
std::int16_t StoreMymCategory(float running_minor_sum, float amount, bool has_minor, std::int16_t type,
                              std::int16_t minor_type, const std::string& major, const std::string& minor);

// Parses the file for month 0 to 11: 0, 5, 6 or 10 (no first line).
std::int16_t ParseMymBudget(TextLines& file, int month);

// Opens "%sqvbudget.txt", lets the user choose the month and parses: 0, 1,
// 3, 5, 6, 10 or 13 (the month choice cancelled). begin_writes, when
// given, runs once the month is chosen and the file read, before the
// first budget write; a nonzero result of it is returned.
std::int16_t ImportMymBudget(const std::string& dir, const std::function<std::int16_t()>& begin_writes = {});

// Rewrites the twelve-column layout into two columns per month: 0, 1, 3,
// 4, 15, 16 or 17. The user's file is unchanged unless the rewrite got as
// far as deleting it.
std::int16_t ReformatMymBudget(const std::string& dir);

}  // namespace memberimport
