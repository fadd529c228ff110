// Mode "q": a budget from a Quicken export in QIF form, "qvbudget.qif" in
// the import directory. The category list (after a "!Type:Cat" line) names
// the categories; the transactions (after another "!Type" line) give the
// amounts, summed per category. With the sub-option "w" a plain transaction
// export is first rewritten to carry a category list of its own.
//
// QIF lines by their first character:
//   category list:  N name ("Major" or "Major:Minor"), D description (replaces
//                   the name before it), E expense / I income, ^ end of entry
//   transactions:   T amount (commas ignored), L category, P payee, D date,
//                   ^ end of transaction
#pragma once

#include <cstdint>
#include <string>

#include "memberimport/core/budget_objects.h"
#include "memberimport/core/budget_text.h"

namespace memberimport {

// 10 (member income), 30 (investment income), 40 (household expense) or
// 50 (tax expense) for a category text.
std::int16_t QifCategoryType(const std::string& text, bool income);

// The position after the first "!Type" line that is not "!Type:Cat", read
// from the current position on: true with *pos; false when the text has
// no transaction section.
bool FindQifTransactions(TextLines& file, std::size_t* pos);

// Parses the category list, sums the transactions, stores the categories
// and writes the totals and the "Other" remainders: 0, 2, 3, 5 or 6. A
// file without a transaction section stores every category with 0.0.
std::int16_t ParseQifBudget(TextLines& file);

// For each type the part of its total that its stored records do not
// cover goes to an "Other" record (and likewise under each major that has
// minor records): 0, 5 or 6.
std::int16_t AddOtherRemainders(const BudgetTotalsValues& totals);

// Opens "%sqvbudget.qif", shows "Importing Quicken Budget ..." and parses:
// 0, 1, 2, 3, 5 or 6.
std::int16_t ImportQuickenBudget(const std::string& dir);

// Rewrites a transaction export so that it begins with a category list
// built from its transactions: 0, 1, 3, 4, 15, 16 or 17. The user's file is
// unchanged after 3, 4 and 15.
std::int16_t RewriteQifTransactions(const std::string& dir);

}  // namespace memberimport
