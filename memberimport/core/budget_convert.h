// The older version's budget (52 fixed items of group 9 of a session and
// a few totals of groups 7 and 8) turned into the member's budget: one
// category object per item and the values of the totals record. Every
// amount is divided by twelve on the way (the older version kept yearly
// amounts, the member database monthly ones).
#pragma once

#include <cstdint>

#include "memberimport/session/session_layout.h"

namespace memberimport {

// Converts the budget of the loaded image: 0, 5 (a category cannot be
// created), 6 (an object cannot be written) or 9 (the totals record is
// missing: ResetBudget has not written it). Categories written before a
// failure stay. Runs after ResetBudget.
std::int16_t ConvertOldBudget(const OldSessionImage& image);
// The same on the program's one image.
std::int16_t ConvertOldBudget();

// A value divided by twelve as the stored amounts expect: the float times
// the double nearest 1/12, stored as a float.
float DivideByTwelve(float value);

// Forgets the remembered item-14 value (back to 0.0, as at start-up).
void ResetOldBudgetState();

}  // namespace memberimport
