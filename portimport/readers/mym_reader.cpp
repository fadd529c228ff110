/*
 * Turns MYM's comma-separated exports into lines of the import file. ImportMymFiles first gets a
 * confirmed security list through OpenOrRefreshSecurityInfo, which calls ReadMymSecurities when
 * the list must be built, and then runs ImportMymPositions over the long and the short file. Each
 * position row is looked up by symbol in the open security-info file, and the type found there
 * decides how quantity and cost are worked out. That open file is the state the steps share, so it
 * must stay open until both position files are done.
 */
#include "portimport/readers/mym_reader.h"

#include <cmath>

#include "portimport/framework/import_framework.h"
#include "portimport/framework/import_records.h"
#include "portimport/framework/security_refresh.h"
#include "portimport/framework/security_tables.h"
#include "portimport/framework/text_helpers.h"
#include "portimport/readers/input_files.h"

namespace portimport {

namespace {

constexpr const char* kMymTag = "MYM Import";
constexpr int kHeaderLinesMax = 100;
// One less than the record's symbol field, which leaves room for the NUL. List and position
// symbols are cut to the same length, so a symbol of 15 characters still matches itself.
constexpr std::size_t kSymbolMax = 13;
constexpr std::size_t kNameMax = 27;
constexpr std::size_t kAccountNameMax = 15;
constexpr std::size_t kDateMax = 19;

// A missing field and an empty one both come back as an empty text, so callers need just one test.
std::string Field(const std::string& line, int n, std::size_t max) {
  std::string v = GetCsvToken(line, n).value_or("");
  if (v.size() > max) v.resize(max);
  return v;
}

// An export that holds nothing to import is said so in the log, so that an
// empty import is not taken for a good one.
void LogNoRows(const std::string& path) { ImportLogPrintf("Import file %s has no rows\n", path.c_str()); }

}  // namespace

bool ReadTextLine(dos::TextReader* in, std::string* line) {
  if (!dos::text_gets(in, line, kMymLineMax)) return false;
  if (!line->empty() && line->back() == '\n') {
    line->pop_back();
    return true;
  }
  // A longer line: its rest up to the line end is skipped rather than read
  // as a line of its own.
  dos::text_skip_line(in);
  return true;
}

// Steps over n commas and copies up to the next one. Quotes are dropped but do not protect a comma
// inside them, so such a text counts as two fields. An empty field in mid-line gives an empty
// text, while one after a final comma gives nullopt, since no character is left to read.
std::optional<std::string> GetCsvToken(const std::string& line, int n) {
  std::size_t i = 0;
  for (int k = 0; k < n; ++k) {
    std::size_t comma = line.find(',', i);
    i = comma == std::string::npos ? line.size() : comma + 1;
  }
  if (i >= line.size()) {
    // Logged, never printed: the console may hold a dialog.
    ImportLogPrintf("no token - returning\n");
    return std::nullopt;
  }
  while (i < line.size() && (line[i] == '"' || line[i] == ' ')) ++i;
  std::string out;
  for (; i < line.size() && line[i] != ','; ++i) {
    if (line[i] == '"') continue;
    if (out.size() < kMymFieldMax) out.push_back(line[i]);
  }
  TrimRight(&out);
  return out;
}

// Checks where the slashes stand, not that the parts are digits or in range. 6/5/1994 has its
// slashes at 1 and 3 and becomes 06/05/1994; 6/5/94 keeps its short year. On a nonzero result the
// text is unchanged.
int NormalizeDate(std::string* date, int size) {
  if (size > 20) return 1;
  const std::string& d = *date;
  std::size_t s1 = d.find('/');
  if (s1 == std::string::npos || s1 > 2) return 2;
  std::string month = d.substr(0, s1);
  if (month.size() == 1) month = "0" + month;
  std::size_t s2 = d.find('/', s1 + 1);
  if (s2 == std::string::npos || s2 - s1 - 1 > 2) return 3;
  std::string day = d.substr(s1 + 1, s2 - s1 - 1);
  if (day.size() == 1) day = "0" + day;
  // A part of no characters is taken as it is, as MYM never writes one.
  std::string year = d.substr(s2 + 1, 4);
  *date = month + "/" + day + "/" + year;
  return 0;
}

int ReadMymSecurities(const std::string& directory) {
  std::string path = dos::format("%s\\MSEC", directory.c_str());
  dos::TextReader in;
  int rc = OpenImportInput(path, &in);
  if (rc != 0) return rc;
  std::string line;
  int empties = 0;
  // Two empty lines in all, not necessarily adjacent, end the heading; the limit stops the search
  // in a file that has none.
  for (int lines = 0; empties < 2 && lines < kHeaderLinesMax; ++lines) {
    if (!ReadTextLine(&in, &line) || line.empty()) ++empties;  // the end counts as empty
  }
  int n = 0;
  while (ReadTextLine(&in, &line)) {
    std::string symbol = Field(line, 0, kSymbolMax);
    if (symbol.empty()) continue;
    SecurityInfoRecord rec;
    SetSecurityField(rec.name, sizeof rec.name, Field(line, 1, kNameMax));
    SetSecurityField(rec.symbol, sizeof rec.symbol, UpperAscii(symbol));
    // Starting values for every row, which the user can change in the verify step.
    rec.type = kTypeOther;
    rec.cls = kClassOther;
    MarkSecurityInfo(&rec);
    // Skipped rows do not advance n, so the records have no gaps; lookups start at 0 and stop at
    // the first read that fails. The result is not tested here because BuildAndVerify asks
    // SecInfoWriteFailed after the close.
    SecInfoWrite(n, rec);
    ++n;
  }
  if (n == 0) LogNoRows(path);
  dos::text_close(&in);
  return 0;
}

void WriteMymAccountRecord(const std::string& name1, const std::string& name2) {
  WriteAccountRecord(name2, name1, kMymTag);
}

void WriteMymHoldingRecord(const MymPosition& pos, const SecurityInfoRecord& rec, const std::string& name1,
                           const std::string& name2, int kind, double fee, std::string* date, int size) {
  ImpPrintf(".START %d\n", kind);
  ImpPrintf("\"%s\" 1 \"%s\"\n", QuoteSafe(name2).c_str(), QuoteSafe(name1).c_str());
  WriteHoldingSecurityLine(rec);
  // TodayString already ends in a blank, so the fallback is printed without another; a date from
  // the file needs one added, or the two dates would run together.
  if (NormalizeDate(date, size) != 0) {
    *date = TodayString();
    ImpPrintf("%s", date->c_str());
    ImpPrintf("%s", date->c_str());
  } else {
    ImpPrintf("%s ", date->c_str());
    ImpPrintf("%s ", date->c_str());
  }
  ImpPrintf("\"%s\"\n", kMymTag);
  ImpPrintf("%s ", ImpNumber(pos.quantity).c_str());
  ImpPrintf("%s\n", ImpNumber(pos.unit_cost).c_str());
  ImpPrintf("0 0 0 %s 0 0 %s %s\n", ImpNumber(fee).c_str(), ImpNumber(pos.cost).c_str(),
            ImpNumber(pos.cost).c_str());
  ImpPrintf("N\n");
  ImpPrintf(".END\n\n");
}

int ImportMymPositions(const std::string& directory, const char* format, int kind) {
  std::string path = dos::format(format, directory.c_str());
  dos::TextReader in;
  int rc = OpenImportInput(path, &in);
  if (rc != 0) return rc;
  std::string line;
  // The first empty line ends the heading, and the line after it holds the account names. After
  // 100 lines without an empty one, the next line is taken as the account line.
  for (int lines = 0; lines < kHeaderLinesMax; ++lines) {
    if (!ReadTextLine(&in, &line)) {
      LogNoRows(path);
      dos::text_close(&in);
      return -1;
    }
    if (line.empty()) break;
  }
  if (!ReadTextLine(&in, &line)) {
    LogNoRows(path);
    dos::text_close(&in);
    return -1;
  }
  std::string name1 = Field(line, 1, kAccountNameMax);
  std::string name2 = Field(line, 2, kAccountNameMax);
  WriteMymAccountRecord(name1, name2);

  int rows = 0;
  while (ReadTextLine(&in, &line)) {
    std::string first = Field(line, 0, kMymFieldMax);
    if (first.empty()) continue;
    if (StartsWithNoCase(first, "TOTALS:")) break;
    ++rows;
    std::string symbol = Field(line, 1, kSymbolMax);
    bool matched = false;
    SecurityInfoRecord rec;
    // The scan goes on after a match: when two list records share a symbol, the row is written
    // once for each, with its numbers parsed afresh because the arithmetic below changes them.
    for (int i = 0; SecInfoRead(i, &rec) == 0; ++i) {
      if (!EqualNoCase(rec.symbol, symbol)) continue;
      matched = true;
      MymPosition pos;
      pos.symbol = symbol;
      pos.quantity = ParseDecimal(first);
      pos.unit_cost = ParseDecimal(Field(line, 2, kMymFieldMax));
      pos.price = ParseDecimal(Field(line, 3, kMymFieldMax));
      double m = ParseDecimal(Field(line, 4, kMymFieldMax));
      double g = ParseDecimal(Field(line, 5, kMymFieldMax));
      std::string date = Field(line, 9, kDateMax);

      WriteSecurityRecord(rec, pos.price, kMymTag);
      // The cost must be taken before quantity or unit cost is rewritten. A stock row of 10 at
      // 10.5 costs 105 and is then written at 10.128; a bond row of 5 at 980 costs 4900 and is
      // then written with quantity 500.
      if (rec.type == kTypeStock) {
        pos.cost = pos.unit_cost * pos.quantity;
        PriceToFraction(&pos.unit_cost);
      } else if (rec.type == kTypeBond) {
        pos.cost = pos.unit_cost * pos.quantity;
        pos.quantity = pos.quantity * 100.0;
      } else if (rec.type == kTypeCdSavings && pos.price == 1.0) {
        // At a price of 1 the whole amount becomes a single unit: a quantity of 5000 is written as
        // 1 at 5000, and the unit cost read from the row is dropped.
        pos.unit_cost = pos.quantity;
        pos.quantity = 1.0;
        pos.cost = pos.unit_cost * pos.quantity;
      } else {
        pos.cost = pos.unit_cost * pos.quantity;
      }
      // What fields 4 and 5 leave unexplained by the cost, without its sign: 1100 less 80 less a
      // cost of 1000 gives 20.
      double fee = std::fabs(m - g - pos.cost);
      WriteMymHoldingRecord(pos, rec, name1, name2, kind, fee, &date, 20);
    }
    if (!matched) ImportLogPrintf("No security matches position %s in %s\n", symbol.c_str(), path.c_str());
  }
  if (rows == 0) LogNoRows(path);
  WriteYearRecord();
  dos::text_close(&in);
  return 0;
}

// The names here must agree with those that ImportMymFiles builds for itself.
ImportFiles MymImportFiles(const std::string& directory) {
  const char* d = directory.c_str();
  const std::string list = dos::format("%s\\MSEC2SI", d);
  return {{dos::format("%s\\MSEC", d), dos::format("%s\\MPORT", d), dos::format("%s\\MSHORT", d)},
          {list, sec_info_draft_path(list)}};
}

int ImportMymFiles(const std::string& directory) {
  std::string mport = dos::format("%s\\MPORT", directory.c_str());
  std::string mshort = dos::format("%s\\MSHORT", directory.c_str());
  bool have_long = ImportFileExists(mport), have_short = ImportFileExists(mshort);
  if (!have_long) ImportLogPrintf("Import file %s not found\n", mport.c_str());
  if (!have_short) ImportLogPrintf("Import file %s not found\n", mshort.c_str());
  if (!have_long && !have_short) return kImportInputMissing;

  SecurityListSource src{dos::format("%s\\MSEC2SI", directory.c_str()),
                         dos::format("%s\\MSEC", directory.c_str()), mport, 'M', ReadMymSecurities};
  int rc = OpenOrRefreshSecurityInfo(directory, src);
  if (rc != kImportOk) return rc;

  // The results are not used, so one position file that is missing or has no rows does not keep
  // the other from being imported.
  ImportMymPositions(directory, "%s\\MPORT", 3);
  ImportMymPositions(directory, "%s\\MSHORT", 4);
  SecInfoClose();
  return kImportOk;
}

}  // namespace portimport
