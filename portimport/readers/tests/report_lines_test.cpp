// The text reports of the MYM and Quicken readers as other programs print
// them: lines wider than the readers' line buffers, padded with blanks or
// carrying text past the edge, and reports that hold nothing to import.
#include <gtest/gtest.h>

#include <filesystem>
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
       "-Cash-                                          12.00\n"}}},
    {"mym",
     ImportMymFiles,
     "in/MSEC2SI",
     kMymLineMax,
     {{"in/MSEC", "MYM Security List\n\nSymbol,Name\n\nXYZ,Example Industries\nBND,A Bond\nCDX,A CD\n"},
      {"in/MPORT",
       "Portfolio Holdings\n\nAccount,A,B\n100,XYZ,98.5,104.25,9875,0,,,,3/2/94\n"
       "5,BND,980,98,4900,0,,,,3/2/94\n10000,CDX,1,1.0,10000,0,,,,3/2/94\nTOTALS:,,,\n"},
      {"in/MSHORT", "Short Positions\n\nAccount,C,D\n50,XYZ,98.5,104.25,4925,0,,,,3/2/94\nTOTALS:,,,\n"}}},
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

INSTANTIATE_TEST_SUITE_P(Importers, ReportLinesTest, ::testing::ValuesIn(kTextImporters),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace portimport
