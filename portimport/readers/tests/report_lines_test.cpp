// The text reports of the MYM and Quicken readers as other programs print
// them: lines wider than the readers' line buffers, padded with blanks or
// carrying text past the edge, and reports that hold nothing to import.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "portimport/framework/tests/import_fixture.h"
#include "portimport/readers/mym_reader.h"
#include "portimport/readers/quicken_reader.h"

namespace portimport {

namespace {

// One importer with its reports (LF line ends), as trimmed as they come.
struct TextImporter {
  const char* name;
  ImportReaderPass pass;
  const char* kept_list;
  std::size_t line_max;  // characters of a line the reader keeps
  std::vector<std::pair<const char*, std::string>> reports;
  std::vector<int> head_lines;  // of each report: the lines before its first row
};

const TextImporter kTextImporters[] = {
    {"quicken",
     ImportQuickenFiles,
     "in/QSEC2SI",
     kReportLineMax,
     {{"in/QSEC",
       "Security List\n\nSecurity             Symbol   Type\n-------------------- -------- ------------\n"
       "Acme Corp            acm      Stock\nBig Bond             bb       Bond\n"
       "A CD                 cd       CD\n"},
      {"in/QPORT",
       "   My Ira Account\n\nSecurity                 Shares      Price      Value\n"
       "-------------------- ---------- ---------- ----------\n"
       "Acme Corp                   100       10.5       1050\n"
       "Big Bond                     10         98       9800\n"
       "A CD                       5000          1       5000\n"
       "-Cash-                                          12.00\n"}},
     {4, 4}},
    {"mym",
     ImportMymFiles,
     "in/MSEC2SI",
     kMymLineMax,
     {{"in/MSEC", "MYM Security List\n\nSymbol,Name\n\nXYZ,Example Industries\nBND,A Bond\nCDX,A CD\n"},
      {"in/MPORT",
       "Portfolio Holdings\n\nAccount,A,B\n100,XYZ,98.5,104.25,9875,0,,,,3/2/94\n"
       "5,BND,980,98,4900,0,,,,3/2/94\n10000,CDX,1,1.0,10000,0,,,,3/2/94\nTOTALS:,,,\n"},
      {"in/MSHORT", "Short Positions\n\nAccount,C,D\n50,XYZ,98.5,104.25,4925,0,,,,3/2/94\nTOTALS:,,,\n"}},
     {4, 3, 3}},
};

void PrintTo(const TextImporter& i, std::ostream* os) { *os << i.name; }

// How every line that is not empty is printed.
enum class Shape { kTrimmed, kPadded, kTrailingText };

std::string Reshape(const std::string& text, Shape shape, std::size_t line_max, bool crlf) {
  std::string out, line;
  for (char c : text) {
    if (c != '\n') {
      line.push_back(c);
      continue;
    }
    if (!line.empty() && shape == Shape::kPadded) line.resize(line_max + 19, ' ');
    if (!line.empty() && shape == Shape::kTrailingText) {
      line.resize(line_max, ' ');
      line += "Acme Corp  100  1,2,3 printed past the edge";
    }
    out += line + (crlf ? "\r\n" : "\n");
    line.clear();
  }
  return out;
}

// The first n lines of a text.
std::string FirstLines(const std::string& text, int n) {
  std::size_t at = 0;
  for (int k = 0; k < n && at != std::string::npos; ++k) at = text.find('\n', at) + 1;
  return text.substr(0, at);
}

std::string RandomBytes(unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(2000, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

class ReportLinesTest : public ImportTest, public ::testing::WithParamInterface<TextImporter> {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    on_verify_ = [] { SetTypes({0, 1, 5}, {0, 9, 8}); };
  }
  // The import file of a run on the reports as given, the list built anew.
  std::string Import(const std::vector<std::pair<const char*, std::string>>& reports) {
    for (const auto& [file, text] : reports) Write(file, text);
    std::filesystem::remove(dir_.file(GetParam().kept_list));
    EXPECT_EQ(Run(GetParam().pass), kImportOk) << Read("import.log");
    return Read("{pmcl}.imp");
  }
};

}  // namespace

// A line wider than the reader keeps is read as its first part: rows padded
// with blanks or carrying text past the edge give the records of the
// trimmed report, in every report of the importer and in all at once.
TEST_P(ReportLinesTest, OverlongLinesGiveTheRecordsOfTheTrimmedReport) {
  const TextImporter& imp = GetParam();
  const std::string trimmed = Import(imp.reports);
  ASSERT_NE(trimmed.find(".START 3"), trimmed.rfind(".START 3"));  // several holdings to lose
  for (Shape shape : {Shape::kPadded, Shape::kTrailingText}) {
    for (bool crlf : {false, true}) {
      // each report alone reshaped, then all of them
      for (std::size_t only = 0; only <= imp.reports.size(); ++only) {
        SCOPED_TRACE(::testing::Message() << "shape " << static_cast<int>(shape) << (crlf ? " CR LF" : " LF")
                                          << " report " << only);
        auto reports = imp.reports;
        for (std::size_t k = 0; k < reports.size(); ++k)
          if (only == reports.size() || only == k)
            reports[k].second = Reshape(reports[k].second, shape, imp.line_max, crlf);
        EXPECT_EQ(Import(reports), trimmed);
      }
    }
  }
}

// A report that holds nothing to import (random bytes, its head without the
// ruler or the account line, its head without rows) gives one log line
// that names it; the run goes on as before.
TEST_P(ReportLinesTest, ReportWithoutRowsIsLoggedByName) {
  const TextImporter& imp = GetParam();
  for (std::size_t k = 0; k < imp.reports.size(); ++k) {
    std::string dos_name = imp.reports[k].first;
    std::replace(dos_name.begin(), dos_name.end(), '/', '\\');
    const std::string head = imp.reports[k].second;
    for (const std::string& empty :
         {RandomBytes(static_cast<unsigned>(k) + 7), FirstLines(head, imp.head_lines[k] - 1),
          FirstLines(head, imp.head_lines[k])}) {
      SCOPED_TRACE(dos_name + ": " + ::testing::PrintToString(empty.substr(0, 80)));
      auto reports = imp.reports;
      reports[k].second = empty;
      Import(reports);
      std::istringstream log(Read("import.log"));
      int lines = 0;
      for (std::string line; std::getline(log, line);)
        if (line.rfind("Import file " + dos_name + " has no ", 0) == 0) ++lines;
      EXPECT_EQ(lines, 1) << Read("import.log");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Importers, ReportLinesTest, ::testing::ValuesIn(kTextImporters),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace portimport
