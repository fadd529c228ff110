// Writers of the import file's records that the MYM and Quicken readers
// share. Each record opens with ".START n", ends with ".END" and one empty
// line.
#pragma once

#include <string>

#include "portimport/framework/security_info.h"

namespace portimport {

// Record 1 from a security-info record: type, symbol (12 characters at
// most), name (26 at most), class, today's date and the price (in the
// fraction form for a stock). `tag` is the quoted line 2, e.g. "MYM Import".
void WriteSecurityRecord(const SecurityInfoRecord& rec, double price, const char* tag);

// Lines 3 to 7 of record 1: the class, the price mark ('4' for a stock,
// '0' for any other type; "100 1" for a bond) and the fixed lines.
void WriteSecurityMiddleLines(const SecurityInfoRecord& rec);

// Record 2: "\"first\" 1 \"second\"", the fixed lines and the tag.
void WriteAccountRecord(const std::string& first, const std::string& second, const char* tag);

// The second line of a holding record: "%d \"symbol\" \"name\"" written whole.
void WriteHoldingSecurityLine(const SecurityInfoRecord& rec);

// Record 18 with the current year.
void WriteYearRecord();

}  // namespace portimport
