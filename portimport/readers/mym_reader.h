// The MYM portfolio reader: the security list MSEC and the position files
// MPORT (long) and MSHORT (short), comma-separated text exported by MYM.
#pragma once

#include <optional>
#include <string>

#include "platform/dos/dos_text.h"
#include "portimport/framework/import_framework.h"
#include "portimport/framework/security_info.h"

namespace portimport {

// One position line in memory.
struct MymPosition {
  std::string symbol;  // at most 13 characters
  double quantity = 0.0;
  double unit_cost = 0.0;
  double price = 0.0;
  double cost = 0.0;
};

// The reader pass: 0, 1 or 5.
int ImportMymFiles(const std::string& directory);
// MSEC, MPORT and MSHORT; the kept list MSEC2SI and its work name.
ImportFiles MymImportFiles(const std::string& directory);

// Fills the open security-info file from MSEC: 0, 1 (missing) or 2 (cannot
// be opened).
int ReadMymSecurities(const std::string& directory);

// Writes the records of one position file; format is "%s\\MPORT" or
// "%s\\MSHORT", kind 3 or 4. 0, 1 (missing), 2 (cannot be opened), -1 (the
// file ends before its account line).
int ImportMymPositions(const std::string& directory, const char* format, int kind);

void WriteMymAccountRecord(const std::string& name1, const std::string& name2);
void WriteMymHoldingRecord(const MymPosition& pos, const SecurityInfoRecord& rec, const std::string& name1,
                           const std::string& name2, int kind, double fee, std::string* date, int size);

// Longest line the reader takes; the rest of a longer line is skipped.
inline constexpr std::size_t kMymLineMax = 161;
// Longest field value.
inline constexpr std::size_t kMymFieldMax = 31;

// One line without its line end; false at the end of the file.
bool ReadTextLine(dos::TextReader* in, std::string* line);

// Field n (from 0) of a comma-separated line, nullopt when the line has no
// field n (logged as "no token - returning").
std::optional<std::string> GetCsvToken(const std::string& line, int n);

// Rewrites month/day/year as MM/DD/ plus at most four characters of the
// year: 0, or 1 (size above 20), 2 (bad month part), 3 (bad day part).
int NormalizeDate(std::string* date, int size);

}  // namespace portimport
