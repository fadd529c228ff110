/*
 * Turns a comma-separated monthly budget into budget records for one chosen month.
 * ReformatMymBudget, where the layout needs it, runs before ImportMymBudget, which loads the text,
 * asks for the month and hands both to ParseMymBudget. The parser works in a single pass whose
 * state (income or expense part, running minor sum, totals) depends on the order of the lines. The
 * first nonzero result from a store ends the parse, leaving the records already written in place.
 */
#include "memberimport/core/mym_budget.h"

#include <cmath>

#include "dialogs/progress_message.h"
#include "memberimport/core/budget_objects.h"
#include "memberimport/dialogs/session_dialogs.h"
#include "memberimport/session/import_result.h"
#include "platform/dos/dos_text.h"

namespace memberimport {

namespace {

// fgets buffer of the budget lines.
constexpr std::size_t kLine = 256;

std::string WithoutLeadingBlanks(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r") == std::string::npos; }

}  // namespace

// Quotes go before the leading blanks, so blanks just inside a quote are stripped too: "Food:
// Dairy" in quotes gives major Food and minor Dairy.
CategoryName SplitCategoryName(const std::string& token) {
  CategoryName n;
  const std::size_t colon = token.find(':');
  if (colon == std::string::npos) {
    n.major = Cut(WithoutLeadingBlanks(WithoutChars(token, "\"")), 29);
    n.minor = kBlankName;
  } else {
    n.major = Cut(WithoutLeadingBlanks(WithoutChars(token.substr(0, colon), "\"")), 29);
    // With at most 28 characters a minor name can't equal the 29 blanks of kBlankName, which
    // callers compare against to tell whether there is a minor.
    n.minor = Cut(WithoutLeadingBlanks(WithoutChars(token.substr(colon + 1), "\":")), 28);
  }
  return n;
}

std::vector<std::string> MymTokens(const std::string& line) {
  std::vector<std::string> tokens;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t comma = line.find(',', start);
    if (comma == std::string::npos) comma = line.size();
    // Only empty pieces are skipped; a piece holding a blank is a token and keeps its place in the
    // count. "a,,b" gives two tokens, "a, ,b" three.
    if (comma > start) tokens.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  return tokens;
}

std::int16_t MymCategoryType(const std::string& major, bool income) {
  if (income) {
    // Spouse is tested first, so "Spouse Salary" is spouse income and not the member's. The tests
    // are case-sensitive.
    if (Contains(major, "Spouse")) return kBudgetSpouseIncome;
    if (Contains(major, "Salary") || Contains(major, "Self-Employment")) return kBudgetMemberIncome;
    return kBudgetOtherIncome;
  }
  return Contains(major, "Tax") ? kBudgetTaxExpense : kBudgetHouseExpense;
}

std::int16_t StoreMymCategory(float running_minor_sum, float amount, bool has_minor, std::int16_t type,
                              std::int16_t minor_type, const std::string& major, const std::string& minor) {
  if (!has_minor) return StoreBudgetCategory(amount, type, major, kBlankName, false);
  // The major carries the running sum of the minor lines so far; a later
  // minor line rewrites it (same key) with the grown sum.
  if (std::int16_t r = StoreBudgetCategory(running_minor_sum, type, major, kBlankName, false)) return r;
  // With minors of 10 and then 20 under one major, the major is stored as 10 and then replaced by
  // 30, beside its two minor records.
  return StoreBudgetCategory(amount, minor_type, major, minor, true);
}

std::int16_t ParseMymBudget(TextLines& file, int month) {
  BudgetTotalsValues totals{};
  bool income = true;
  unsigned char previous = 0;
  float running = 0.0f;
  std::string line;
  if (!GetLine(file, &line, kLine)) return kImportEmptyBudget;
  while (GetLine(file, &line, kLine)) {
    const std::vector<std::string> tokens = MymTokens(WithoutLineEnd(line));
    const CategoryName name = SplitCategoryName(tokens.empty() ? std::string() : tokens[0]);
    // A line without a category name (an empty line, blanks and commas only,
    // or a name of "" or blanks before its values) is no category: it
    // neither ends the income part nor stores a record.
    if (IsBlank(name.major) && IsBlank(name.minor)) continue;
    const unsigned char first = name.major.empty() ? 0 : static_cast<unsigned char>(name.major[0]);
    // The switch to expenses is one-way. After majors "Bonus" and "Salary", "Auto" ends the income
    // part because 'A' sorts below 'S'; a later "Salary" is then an expense. The first category
    // can't trigger it, as previous starts at 0.
    if (first < previous) income = false;
    previous = first;
    // A line too short for the month has no amount: it counts as 0.
    const std::size_t at = 3 + 2 * static_cast<std::size_t>(month);
    // The sign is dropped, so an expense exported as -50 counts as 50. January (month 0) reads
    // token 3, December (month 11) token 25.
    const float amount = at < tokens.size() ? static_cast<float>(std::fabs(LeadingNumber(tokens[at]))) : 0.0f;
    const std::int16_t type = MymCategoryType(name.major, income);
    switch (type) {
      case kBudgetMemberIncome: totals[0] += amount; break;
      case kBudgetSpouseIncome: totals[1] += amount; break;
      case kBudgetOtherIncome: totals[2] += amount; break;
      case kBudgetHouseExpense: totals[3] += amount; break;
      // Only the tax type gets here, as MymCategoryType returns no other value beyond the four
      // cases above.
      default: totals[4] += amount; break;
    }
    const bool has_minor = name.minor != kBlankName;
    running = has_minor ? running + amount : 0.0f;
    if (std::int16_t r =
            StoreMymCategory(running, amount, has_minor, type, MinorBudgetType(type), name.major, name.minor))
      return r;
  }
  totals[5] = 0.0f;
  totals[6] = 0.0f;
  // Totals are written last, so a parse stopped by a failed store leaves the totals record
  // untouched.
  return WriteBudgetTotals(totals);
}

std::int16_t ImportMymBudget(const std::string& dir, const std::function<std::int16_t()>& begin_writes) {
  TextLines file;
  // While a deferred rewrite waits, this reads its temporary file, so the parser sees the
  // two-column layout before the budget file is replaced.
  std::int16_t r = LoadTextLines(BudgetFileToRead(dir, "qvbudget.txt"), &file);
  if (r == kImportInputMissing) return r;
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  const std::int16_t month = ListChooserDialog(kMonths, 12, "Select Month To Import", nullptr);
  if (month < 0 || month >= 12) return kImportCancelled;
  dialogs::ShowMessage(-1, dos::format("%-40s", "Importing MYM Budget ...").c_str());
  // A read error is held back until after the month choice and the message, but returned before
  // begin_writes can run.
  if (r != kImportDone) return r;
  if (begin_writes)
    if (const std::int16_t begun = begin_writes(); begun != kImportDone) return begun;
  return ParseMymBudget(file, month);
}

std::int16_t ReformatMymBudget(const std::string& dir) {
  BudgetRewrite rw;
  TextLines in;
  // A failed begin has cleaned up after itself; from here on each exit goes through
  // FinishBudgetRewrite, which closes the temporary file and removes or renames it.
  if (std::int16_t r = BeginBudgetRewrite(dir, "qvbudget.txt", &rw, &in)) return r;
  std::string line;
  if (!GetLine(in, &line, kLine)) return FinishBudgetRewrite(rw, kImportReadError);
  RewriteText(rw, line);
  // The second line is read and left out of the output. A file with fewer than two lines ends as a
  // read error, with the budget file kept.
  if (!GetLine(in, &line, kLine)) return FinishBudgetRewrite(rw, kImportReadError);
  while (!rw.failed && GetLine(in, &line, kLine)) {
    // Left in, this heading would be parsed as a category and take part in the sort test that ends
    // the income part.
    if (Contains(line, "Expense Categories")) continue;
    const std::vector<std::string> tokens = MymTokens(WithoutLineEnd(line));
    if (tokens.empty()) {
      RewriteText(rw, "\n");
      continue;
    }
    // The blanks between commas are needed, because MymTokens skips empty pieces. "Food,10,20"
    // becomes "Food, , ,10, ,20, ,", where 10 is token 3 and 20 is token 5; columns after the
    // twelfth amount are dropped.
    std::string out = tokens[0] + ", , ,";
    for (std::size_t i = 1; i < tokens.size() && i <= 12; ++i) out += tokens[i] + ", ,";
    out += "\n";
    RewriteText(rw, out);
  }
  return FinishBudgetRewrite(rw, rw.failed ? kImportWriteError : kImportDone);
}

}  // namespace memberimport
