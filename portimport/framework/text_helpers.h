// Small text routines that the portfolio readers share: trimming, the number
// scanner for MYM and Quicken fields, today's date, the price form of the
// import file, and the number and quoting rules of the import file's lines.
#pragma once

#include <string>
#include <string_view>

namespace portimport {

// Removes trailing blanks (20h only; tabs stay).
void TrimRight(std::string* text);

// The decimal number a text holds. Leading blanks are skipped, a blank ends
// the scan, every other non-digit is skipped (so a thousands comma or a
// currency sign does not stop the number); a minus sign before the first
// digit makes the value negative.
double ParseDecimal(std::string_view text);

// Today's DOS date as "MM/DD/YYYY " (one trailing blank, 11 characters).
std::string TodayString();
// The year of TodayString, read as the number at its character 6.
int TodayYear();

// Rewrites a price with a fractional part so that its three decimals carry
// the fraction's numerator in 256ths (10.5 becomes 10.128). Returns 0.
int PriceToFraction(double* price);

// A number as the import file writes it: "%g"'s look with up to 15
// significant digits, so that 1234.128 stays 1234.128 and large amounts keep
// every digit.
std::string ImpNumber(double value);

// A text that is written between double quotes: a double quote inside it
// would end the quoted text early, so it becomes an apostrophe.
std::string QuoteSafe(std::string_view text);

// Case-insensitive comparisons over ASCII letters.
bool EqualNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
std::string UpperAscii(std::string_view text);

}  // namespace portimport
