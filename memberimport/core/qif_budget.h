// Mode "q": a budget from a Quicken export in QIF form, "qvbudget.qif" in
// the import directory. The category list (the section after a
// "!Type:Cat" line) names the categories; the transactions of the account
// sections give the amounts, summed per category. With the sub-option "w"
// a plain transaction export is first rewritten to carry a category list
// of its own.
//
// Sections of an export, each opened by a line beginning with '!':
//   !Type:Class                  class list: passed over
//   !Type:Cat                    the category list
//   !Option:AutoSwitch, !Account, !Clear:AutoSwitch
//                                account lists: passed over
//   !Type:Bank, !Type:Cash, !Type:CCard, !Type:Invst, !Type:Oth A,
//   !Type:Oth L                  account sections: the transactions
//   !Type:Memorized, !Type:Security, !Type:Prices, !Type:Invitem and any
//                                other section: not transactions; passed
//                                over before the category list
//
// QIF lines by their first character:
//   category list:  N name ("Major" or "Major:Minor"), D description (replaces
//                   the name before it), T tax-related, R tax line,
//                   E expense / I income, B budget amount, ^ end of entry
//   transactions:   T amount (commas ignored), L category, P payee, D date,
//                   S split category, E split memo, $ split amount,
//                   ^ end of transaction; an L or S category may carry a
//                   class after '/' ("Utilities/Family")
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "memberimport/core/budget_objects.h"
#include "memberimport/core/budget_text.h"

namespace memberimport {

// 10 (member income), 30 (investment income), 40 (household expense) or
// 50 (tax expense) for a category text.
std::int16_t QifCategoryType(const std::string& text, bool income);

// What a line opens: a line beginning with '!' (or holding "!Type") opens
// a section; the kind is told by the line without the blanks around it,
// in any case.
enum class QifSection { CategoryList, ClassList, Transactions, Other };
bool is_qif_section_line(std::string_view line);
QifSection qif_section_of(std::string_view line);

// Parses the category list, sums the transactions of the account sections,
// stores the categories and writes the totals and the "Other" remainders:
// 0, 3, 5 or 6. A transaction with splits books each split's amount to the
// split's category, one without splits its amount to its L category. A
// file without an account section stores every category with 0.0; one
// without a category list (or whose first transaction section comes before
// it) stores none. A file with neither a category list nor an account
// section is no export: 3, before anything is stored.
std::int16_t ParseQifBudget(TextLines& file);

// For each type the part of its total that its stored records do not
// cover goes to an "Other" record (and likewise under each major that has
// minor records): 0, 5 or 6.
std::int16_t AddOtherRemainders(const BudgetTotalsValues& totals);

// Opens "%sqvbudget.qif", shows "Importing Quicken Budget ..." and parses:
// 0, 1, 2, 3, 5 or 6.
std::int16_t ImportQuickenBudget(const std::string& dir);

// Rewrites a transaction export so that it begins with a category list
// built from its transactions, each category once (a split transaction's S
// categories in place of its L category): 0, 1, 3, 4, 15, 16 or 17. A file
// without an account section is refused with 3. The user's file is
// unchanged after 3, 4 and 15.
std::int16_t RewriteQifTransactions(const std::string& dir);

}  // namespace memberimport
