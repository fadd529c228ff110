/*
 * Turns Quicken's printed reports, whose columns are marked by a ruler line of dashes, into lines
 * of the import file. ImportQuickenFiles gets a confirmed security list through
 * OpenOrRefreshSecurityInfo, which calls ReadQuickenSecurities when the list must be built, and
 * then ImportQuickenPortfolio writes the positions. Both reports are read forward once:
 * FindReportColumns consumes lines up to the ruler, and ReportCell cuts the rows after it at the
 * columns found. Positions are matched by name against the open security-info file, so it is
 * closed last.
 */
#include "portimport/readers/quicken_reader.h"

#include "portimport/framework/import_framework.h"
#include "portimport/framework/import_records.h"
#include "portimport/framework/security_refresh.h"
#include "portimport/framework/security_tables.h"
#include "portimport/framework/text_helpers.h"
#include "portimport/readers/input_files.h"

namespace portimport {

namespace {

constexpr const char* kQuickenTag = "Quicken Import";
constexpr std::size_t kNameMax = 27;
constexpr std::size_t kSymbolMax = 13;
// Shorter than the 27 characters kept in the list, so a long name can match its list record only
// as a prefix.
constexpr std::size_t kPositionNameMax = 19;
constexpr std::size_t kTitleMax = 15;

std::string Cut(std::string s, std::size_t max) {
  if (s.size() > max) s.resize(max);
  return s;
}

bool AllBlank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// A report that holds nothing to import (random bytes, another report) is
// said so in the log, so that an empty import is not taken for a good one.
void LogNoRuler(const std::string& path) {
  ImportLogPrintf("Import file %s has no ruler line\n", path.c_str());
}
void LogNoRows(const std::string& path) { ImportLogPrintf("Import file %s has no rows\n", path.c_str()); }

}  // namespace

bool ReadReportLine(dos::TextReader* in, std::string* line) {
  if (!dos::text_gets(in, line, kReportLineMax)) return false;
  if (!line->empty() && line->back() == '\n')
    line->back() = ' ';
  else
    // The rest of a longer line (a row printed wider, or padded with
    // blanks) is skipped: read as a line of its own, its blank name would
    // end the portfolio, or make a security of its own in the list.
    dos::text_skip_line(in);
  // Padding a short line lets it be cut at the ruler's columns like a full one; cells beyond its
  // text read as blank.
  if (line->size() < kReportWidth) line->resize(kReportWidth, ' ');
  return true;
}

// Records the start and width of each run of non-blanks. Four dashes, a blank, two dashes and two
// blanks give the entries 0/4, 5/2 and an empty 9/0, and the result is 2. The ruler must have a
// blank after its last run for the count to come out right.
int RulerColumns(const std::string& ruler, ReportColumn columns[kReportColumnsMax]) {
  int k = 0;
  std::size_t pos = 0;
  while (k < kReportColumnsMax && pos < ruler.size()) {
    while (pos < ruler.size() && ruler[pos] == ' ') ++pos;
    std::size_t start = pos;
    while (pos < ruler.size() && ruler[pos] != ' ') ++pos;
    columns[k].start = static_cast<int>(start);
    columns[k].width = static_cast<int>(pos - start);
    ++k;
  }
  // Resets the entries the ruler did not fill, since callers pass an uninitialised array and
  // ReadQuickenSecurities uses the first three whatever the count.
  for (int j = k; j < kReportColumnsMax; ++j) columns[j] = ReportColumn{};
  // The blanks after the last run make one more, empty entry; it is not
  // counted.
  return k - 1;
}

// Takes the first line whose first non-blank is a dash as the ruler and leaves the reader on the
// line after it. The result is -1 when the file ends first; callers treat 0 the same way.
int FindReportColumns(dos::TextReader* in, ReportColumn columns[kReportColumnsMax]) {
  std::string line;
  while (ReadReportLine(in, &line)) {
    std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && line[first] == '-') return RulerColumns(line, columns);
  }
  return -1;
}

// A column without width, or one that starts past the line's end, gives an empty text. The
// security list keeps leading blanks in its cells, while the portfolio has them skipped.
std::string ReportCell(const std::string& line, const ReportColumn& col, bool skip_leading) {
  std::size_t start = static_cast<std::size_t>(col.start);
  if (col.width <= 0 || start >= line.size()) return "";
  std::string cell = line.substr(start, static_cast<std::size_t>(col.width));
  TrimRight(&cell);
  if (skip_leading)
    cell.erase(0,
               cell.find_first_not_of(' ') == std::string::npos ? cell.size() : cell.find_first_not_of(' '));
  return cell;
}

std::string QuickenTitle(const std::string& line) {
  std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  // The cut is exactly as long as the heading compared below, so a longer line that begins with
  // PORTFOLIO VALUE is also replaced by the tag.
  std::string title = line.substr(first, kTitleMax);
  TrimRight(&title);
  if (EqualNoCase(title, "PORTFOLIO VALUE")) title = kQuickenTag;
  return title;
}

// Compares the first two letters, ignoring case, with those of each type's display text. The loop
// does not stop at a match, so the last one would win; without a match the type stays kTypeOther.
int QuickenTypeIndex(const std::string& type_text) {
  int found = kTypeOther;
  std::string head = UpperAscii(type_text.substr(0, 2));
  for (int t = 0; t < kSecurityTypeCount; ++t) {
    // compared as two characters, so a one-character text matches nothing
    if (head.size() == 2 && UpperAscii(std::string(SecurityTypeTexts[t], 2)) == head) found = t;
  }
  return found;
}

int DefaultClassForType(int type) {
  // Indexed by security type, so the entries must keep the order of the type table: a bond, type
  // 1, gets class 9.
  static const int kClass[kSecurityTypeCount] = {0, 9, 0, 8, 4, 8, 4, 4, 7, 0, 0, 15};
  return (type >= 0 && type < kSecurityTypeCount) ? kClass[type] : kClassOther;
}

// An exact name anywhere in the list beats a prefix match, so the whole list is scanned before the
// first prefix match is used. A position cut to "International Growt" thus finds "International
// Growth Fund". An empty name would match any record as a prefix, so the caller must stop on one
// beforehand.
int MatchQuickenSecurity(const std::string& name, SecurityInfoRecord* rec) {
  SecurityInfoRecord r;
  int prefix = -1;
  for (int i = 0; SecInfoRead(i, &r) == 0; ++i) {
    std::string rn = r.name;
    if (EqualNoCase(rn, name)) {
      *rec = r;
      return i;
    }
    std::size_t n = rn.size() < name.size() ? rn.size() : name.size();
    if (prefix < 0 && EqualNoCase(std::string_view(rn).substr(0, n), std::string_view(name).substr(0, n)))
      prefix = i;
  }
  // Later reads have overwritten r, so the remembered record is fetched again.
  if (prefix >= 0 && SecInfoRead(prefix, rec) == 0) return prefix;
  return -1;
}

// Derives the unit price from the report's value. A stock with quantity 10 and value 105 gets
// 10.5, rewritten as 10.128. A bond with quantity 5 and value 4900 gets 980 before its quantity
// becomes 500; the other order would give 9.8. A CD quantity of 5000 at price 1 becomes 1 at 5000.
void QuickenHoldingArithmetic(int type, double price, QuickenPosition* pos) {
  // A quantity of 0 has no unit price of its own: the report's price stands
  // in for value / quantity.
  auto per_unit = [&] { return pos->quantity != 0.0 ? pos->value / pos->quantity : price; };
  if (type == kTypeStock) {
    pos->unit_price = per_unit();
    PriceToFraction(&pos->unit_price);
  } else if (type == kTypeBond) {
    pos->unit_price = per_unit();
    pos->quantity = pos->quantity * 100.0;
  } else if (type == kTypeCdSavings) {
    if (price == 1.0) {
      pos->unit_price = pos->quantity;
      pos->quantity = 1.0;
    } else {
      pos->unit_price = price;
    }
  } else {
    pos->unit_price = per_unit();
  }
}

int ReadQuickenSecurities(const std::string& directory) {
  std::string path = dos::format("%s\\QSEC", directory.c_str());
  dos::TextReader in;
  int rc = OpenImportInput(path, &in);
  if (rc != 0) return rc;
  ReportColumn cols[kReportColumnsMax];
  int c = FindReportColumns(&in, cols);
  if (c <= 0) {
    LogNoRuler(path);
    dos::text_close(&in);
    // Still counts as success, so the user is shown an empty list to verify.
    return 0;
  }
  std::string line;
  int n = 0;
  while (ReadReportLine(&in, &line)) {
    std::string name = Cut(ReportCell(line, cols[0], false), kNameMax);
    // A row without a name is passed over here, whereas in the portfolio it ends the rows.
    if (name.empty()) continue;
    SecurityInfoRecord rec;
    SetSecurityField(rec.name, sizeof rec.name, name);
    SetSecurityField(rec.symbol, sizeof rec.symbol,
                     UpperAscii(Cut(ReportCell(line, cols[1], false), kSymbolMax)));
    rec.type = static_cast<std::int16_t>(QuickenTypeIndex(ReportCell(line, cols[2], false)));
    rec.cls = static_cast<std::int16_t>(DefaultClassForType(rec.type));
    MarkSecurityInfo(&rec);
    SecInfoWrite(n, rec);
    ++n;
  }
  if (n == 0) LogNoRows(path);
  dos::text_close(&in);
  return 0;
}

void WriteQuickenAccountRecord(const std::string& title) { WriteAccountRecord(title, title, kQuickenTag); }

void WriteQuickenHoldingRecord(const std::string& title, const QuickenPosition& pos,
                               const SecurityInfoRecord& rec) {
  ImpPrintf(".START %d\n", 3);
  ImpPrintf("\"%s\" 1 \"%s\"\n", QuoteSafe(title).c_str(), QuoteSafe(title).c_str());
  WriteHoldingSecurityLine(rec);
  // No date is read from the report, so today's stands in both date places.
  std::string today = TodayString();
  ImpPrintf("%s ", today.c_str());
  ImpPrintf("%s ", today.c_str());
  ImpPrintf("\"%s\"\n", kQuickenTag);
  ImpPrintf("%s ", ImpNumber(pos.quantity).c_str());
  ImpPrintf("%s\n", ImpNumber(pos.unit_price).c_str());
  ImpPrintf("0 0 0 0.0 0 0 %s %s\n", ImpNumber(pos.value).c_str(), ImpNumber(pos.value).c_str());
  ImpPrintf("Y\n");
  ImpPrintf(".END\n\n");
}

int ImportQuickenPortfolio(const std::string& directory) {
  std::string path = dos::format("%s\\QPORT", directory.c_str());
  dos::TextReader in;
  int rc = OpenImportInput(path, &in);
  if (rc != 0) return rc;
  std::string line, title;
  while (ReadReportLine(&in, &line)) {
    if (AllBlank(line)) continue;
    title = QuickenTitle(line);
    break;
  }
  // Written before the ruler is looked for, so a report without one still yields the account and
  // year records.
  WriteQuickenAccountRecord(title);

  ReportColumn cols[kReportColumnsMax];
  int c = FindReportColumns(&in, cols);
  if (c <= 0) LogNoRuler(path);
  if (c > 0) {
    ReportColumn none;
    // Gives an empty column for one the ruler lacks, so a narrow report yields empty cells.
    auto column = [&](int k) -> const ReportColumn& { return k < c ? cols[k] : none; };
    int rows = 0;
    while (ReadReportLine(&in, &line)) {
      QuickenPosition pos;
      pos.name = Cut(ReportCell(line, column(0), true), kPositionNameMax);
      if (pos.name.empty() || StartsWithNoCase(pos.name, "-Cash-")) break;
      ++rows;
      SecurityInfoRecord rec;
      if (MatchQuickenSecurity(pos.name, &rec) < 0) {
        ImportLogPrintf("No security matches position %s in %s\n", pos.name.c_str(), path.c_str());
        continue;
      }
      pos.quantity = ParseDecimal(ReportCell(line, column(1), true));
      double price = ParseDecimal(ReportCell(line, column(2), true));
      pos.value = ParseDecimal(ReportCell(line, column(3), true));
      // Must come before the arithmetic, which rewrites the position; this record takes the price
      // as the report shows it.
      WriteSecurityRecord(rec, price, kQuickenTag);
      QuickenHoldingArithmetic(rec.type, price, &pos);
      WriteQuickenHoldingRecord(title, pos, rec);
    }
    if (rows == 0) LogNoRows(path);
  }
  WriteYearRecord();
  dos::text_close(&in);
  return 0;
}

ImportFiles QuickenImportFiles(const std::string& directory) {
  const char* d = directory.c_str();
  const std::string list = dos::format("%s\\QSEC2SI", d);
  return {{dos::format("%s\\QSEC", d), dos::format("%s\\QPORT", d)}, {list, sec_info_draft_path(list)}};
}

int ImportQuickenFiles(const std::string& directory) {
  std::string qport = dos::format("%s\\QPORT", directory.c_str());
  // Tested before the list is touched, so the user is not asked to verify securities when there
  // are no positions to import.
  if (!ImportFileExists(qport)) {
    ImportLogPrintf("Import file %s not found\n", qport.c_str());
    return kImportInputMissing;
  }
  SecurityListSource src{dos::format("%s\\QSEC2SI", directory.c_str()),
                         dos::format("%s\\QSEC", directory.c_str()), qport, 'Q', ReadQuickenSecurities};
  int rc = OpenOrRefreshSecurityInfo(directory, src);
  if (rc != kImportOk) return rc;
  // Its result is not used: once the list is confirmed the pass succeeds, and the log tells of a
  // report without rows.
  ImportQuickenPortfolio(directory);
  SecInfoClose();
  return kImportOk;
}

}  // namespace portimport
