// Arithmetic on day numbers: spans in years with leap days counted, dates a
// number of years ahead, fractional years. Year lengths are 365 days; leap
// days are counted apart where a routine says so.
//
// Months and whole years go by the calendar: add_months and add_years give
// the date that many months or years away, its day clamped to the end of the
// month (31 January plus one month is 28 or 29 February). A fraction of a
// year adds trunc(365 x) - 365 whole days on top, not counting a 29 February
// on the way; years_between is the inverse: the days less the 29 Februaries
// passed, over 365, so whole years between equal dates come out whole.
#pragma once

#include <cstdint>

#include "dblib/dates/day_number.h"

namespace dblib {

int leap_days_in_span(DayNumber n, float years);
DayNumber add_years(DayNumber n, float years);
double years_between(DayNumber a, DayNumber b);
double year_fraction(DayNumber n);
int weekday(DayNumber n);  // 0 Sunday .. 6 Saturday
DayNumber set_year(DayNumber* n, int year);
int year_of(const DayNumber* n);
DayNumber midpoint_days(DayNumber* result, const DayNumber* a, const DayNumber* b);
DayNumber add_year_days(const DayNumber* a, double years, DayNumber* result);
DayNumber add_months(DayNumber* n, int months);
int compare_long(const std::int32_t* a, const std::int32_t* b);
int day_in_range(std::int32_t a, std::int32_t low, std::int32_t high);
int months_between(DayNumber a, DayNumber b);

}  // namespace dblib
