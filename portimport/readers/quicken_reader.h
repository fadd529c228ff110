// The Quicken portfolio reader: the security list QSEC and the portfolio
// value report QPORT, both reports printed to disk and read as fixed columns
// whose places come from the dashed ruler under the column headings.
#pragma once

#include <string>
#include <vector>

#include "platform/dos/dos_text.h"
#include "portimport/framework/import_framework.h"
#include "portimport/framework/security_info.h"

namespace portimport {

// One column of a report.
struct ReportColumn {
  int start = 80;  // offset in the line
  int width = 0;
};
inline constexpr int kReportColumnsMax = 16;
inline constexpr std::size_t kReportLineMax = 81;
inline constexpr std::size_t kReportWidth = 80;

// One position row in memory.
struct QuickenPosition {
  std::string name;  // at most 19 characters
  double quantity = 0.0;
  double unit_price = 0.0;
  double value = 0.0;
};

int ImportQuickenFiles(const std::string& directory);
// QSEC and QPORT; the kept list QSEC2SI and its work name.
ImportFiles QuickenImportFiles(const std::string& directory);
int ReadQuickenSecurities(const std::string& directory);
int ImportQuickenPortfolio(const std::string& directory);
void WriteQuickenAccountRecord(const std::string& title);
void WriteQuickenHoldingRecord(const std::string& title, const QuickenPosition& pos,
                               const SecurityInfoRecord& rec);

// One report line: at most 81 characters, its line feed turned into a blank,
// padded with blanks to 80; the rest of a longer line is skipped. False at
// the end of the file.
bool ReadReportLine(dos::TextReader* in, std::string* line);

// Reads up to and including the ruler and fills the 16 columns; the number
// of columns on the ruler, -1 when the file ends before a ruler.
int FindReportColumns(dos::TextReader* in, ReportColumn columns[kReportColumnsMax]);
// The columns of one ruler line (the part of FindReportColumns after reading).
int RulerColumns(const std::string& ruler, ReportColumn columns[kReportColumnsMax]);

// The text of column k of a line, trailing blanks cut (and leading blanks
// too when asked); empty for a column the ruler does not have.
std::string ReportCell(const std::string& line, const ReportColumn& col, bool skip_leading);

// The account title of the report's first non-blank line.
std::string QuickenTitle(const std::string& line);

// The type index whose display text starts like the report's type text
// (first two characters, without regard to case); OTH when none does.
int QuickenTypeIndex(const std::string& type_text);
// The asset class a security of the type gets by default.
int DefaultClassForType(int type);

// The security-info record a position row names: first one of exactly its
// name, else the first whose name agrees with it over the shorter length.
// Record number, or -1.
int MatchQuickenSecurity(const std::string& name, SecurityInfoRecord* rec);

// Unit price and quantity of a holding by the security's type.
void QuickenHoldingArithmetic(int type, double price, QuickenPosition* pos);

}  // namespace portimport
