// Texts of the library's exception codes.
#include <cstring>

#include "dbase/table/exceptions.h"

namespace dbase {

namespace {

// One row of the text table. The texts are string literals, so x_errtext can hand out the pointer
// without copying it, and that pointer stays valid for the whole run.
struct XErrorEntry {
  XErrorCode code;
  const char* text;
};

// In the order the codes were numbered; unused codes keep a text so that
// every code of the library can be named.
constexpr XErrorEntry kXErrorTable[] = {
    {0x1000, "Internal consistency failure"},
    {0x1001, "Unexpected end of file"},
    {0x1008, "Out of memory"},
    {0x1009, "Memory block damaged"},
    {0x100A, "Invalid memory block"},
    {0x100B, "Memory block too large"},
    {0x100C, "Too many nested error handlers"},
    {0x3001, "Table header not terminated"},
    {0x3004, "Invalid positioning mode"},
    {0x3005, "Beginning of file encountered"},
    {0x3006, "Record out of range"},
    {0x3007, "Table is read only"},
    {0x3008, "No index order selected"},
    {0x3009, "Index page damaged"},
    {0x300A, "Invalid index order number"},
    {0x300B, "Record key not found in index"},
    {0x300C, "Record keys already saved"},
    {0x300D, "Index file damaged"},
    {0x300E, "Not a dBASE III table"},
    {0x300F, "Table damaged"},
    {0x3010, "Index key too long"},
    {0x3011, "Index expression too long"},
    {0x3012, "Too many index orders"},
    {0x3013, "Index order not open"},
    {0x3014, "Index tree too deep"},
    {0x3015, "Table not open"},
    {0x4001, "Expression too complex"},
    {0x4002, "Data type mismatch"},
    {0x4003, "Invalid comparison"},
    {0x4004, "Invalid date arithmetic"},
    {0x4005, "Misplaced punctuation"},
    {0x4006, "Missing operator"},
    {0x4007, "Invalid character in expression"},
    {0x4008, "Missing operand"},
    {0x4009, "Invalid number"},
    {0x400A, "Invalid name"},
    {0x400B, "Function name expected"},
    {0x400C, "Unknown function"},
    {0x400D, "Unbalanced right parenthesis"},
    {0x400E, "Operator cannot follow an operand"},
    {0x400F, "Operator cannot begin an operand"},
    {0x4010, "Function not supported"},
    {0x4012, "Too many arguments"},
    {0x4013, "Invalid date"},
    {0x4014, "Too few arguments"},
    {0x4015, "Invalid argument"},
    {0x4016, "Numeric overflow"},
    {0x4017, "Value out of range"},
    {0x4018, "Invalid width"},
    {0x401A, "Mismatched brackets"},
    {0x401B, "Invalid decimal count"},
    {0x401C, "Text too wide"},
    {0x401D, "String space exhausted"},
    {0x401E, "Invalid string length"},
    {0x401F, "Invalid field reference"},
    {0x4020, "Variable not found"},
    {0x4021, "Expression stack underflow"},
    {0x4023, "Invalid logical value"},
    {0x4024, "Invalid memo reference"},
    {0x4025, "Invalid alias"},
    {0x4028, "Invalid operator"},
    {0x4029, "Invalid function argument count"},
    {0x402A, "Recursive expression"},
    {0x402B, "Expression text too long"},
    {0x402D, "Invalid type code"},
    {0x4032, "Invalid time"},
    {0x402E, "Invalid picture"},
    {0x402F, "Invalid format"},
    {0x4030, "Invalid character value"},
    {0x4033, "Invalid numeric value"},
    {0x4031, "Invalid date value"},
    {0x4044, "Expression result too long"},
    {0x4045, "Invalid substring"},
    {0x4046, "Invalid replication"},
    {0x4047, "Substring start out of range"},
    {0x4048, "Unbalanced left bracket"},
    {0x4049, "Unbalanced left parenthesis"},
    {0x404A, "Unterminated string"},
    {0x404B, "Expression empty"},
    {0x404C, "Expression too complex"},
    {0x404D, "Division by zero"},
    {0x12C1, "No table given"},
    {0x12C2, "Field not found"},
    {0x12C3, "Field type mismatch"},
    {0x12C4, "Invalid field type"},
};

// A row added or removed must change this count too, or the build stops here; a row lost in an
// edit cannot pass unnoticed.
static_assert(sizeof kXErrorTable / sizeof kXErrorTable[0] == 85);

// Holds the text built for a code that has no row. All callers share it, so a second unknown code
// overwrites the first one's text. The longest result is 19 characters, 4 hex digits and the NUL,
// 24 of the 64 bytes.
char g_code_text[64];

}  // namespace

// Tries three sources in turn: the system's errno texts, the table, then a text built on the spot,
// so there is a string for every code. For example, 2 goes to strerror, 0x3007 gives "Table is
// read only" and 0x5000 gives "Unknown exception: 5000". The first two ranges cannot collide,
// since errno values stop at 133 and the lowest table code is 0x1000.
const char* x_errtext(XErrorCode code) {
  // Signed comparison, as the library always made it: a negative code is
  // never an errno value.
  if (code >= 0 && code < kXErrnoCount) return std::strerror(code);
  // The rows are not in ascending order (0x12C1 comes after 0x404D), so the search has to be a
  // linear scan; a binary search would miss codes.
  for (const XErrorEntry& e : kXErrorTable)
    if (e.code == code) return e.text;
  // Going through an unsigned 16-bit value keeps a negative code to four digits: -1 prints as
  // FFFF, where sign extension would give FFFFFFFF.
  std::snprintf(g_code_text, sizeof g_code_text, "Unknown exception: %X",
                static_cast<unsigned>(static_cast<std::uint16_t>(code)));
  return g_code_text;
}

}  // namespace dbase
