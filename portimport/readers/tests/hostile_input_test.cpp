// Hostile export files for the MYM and Quicken readers and a damaged kept
// security-info file: truncated files, lines of no and of thousands of
// characters, fields at their edges, texts that are not numbers, Ctrl-Z in
// odd places. Each run must finish with a sound import file or a clear
// result, never read or write out of bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "portimport/framework/security_info.h"
#include "portimport/framework/tests/import_fixture.h"
#include "portimport/framework/text_helpers.h"
#include "portimport/readers/mym_reader.h"
#include "portimport/readers/quicken_reader.h"

namespace portimport {

namespace {

class HostileInputTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    on_verify_ = [] { SetTypes({0, 1, 5, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}); };
  }
  // The import file must be whole: every record that starts also ends.
  void ExpectWholeRecords(const std::string& imp) {
    std::size_t starts = 0, ends = 0;
    for (std::size_t at = imp.find(".START"); at != std::string::npos; at = imp.find(".START", at + 1))
      ++starts;
    for (std::size_t at = imp.find(".END"); at != std::string::npos; at = imp.find(".END", at + 1)) ++ends;
    EXPECT_EQ(starts, ends) << imp;
  }
  // Whole records, and no number written as a text the product cannot read.
  void ExpectSoundImport(const std::string& imp) {
    ExpectWholeRecords(imp);
    EXPECT_EQ(imp.find("nan"), std::string::npos) << imp;
    EXPECT_EQ(imp.find("inf"), std::string::npos) << imp;
  }
};

const std::string kMsec =
    "MYM Security List\n\nSymbol,Name\n\nXYZ,Example Industries\nBND,A Bond\nCDX,A CD\n";

std::string MportWith(const std::string& positions) {
  return "Portfolio Holdings\n\nAccount,A,B\n" + positions + "TOTALS:,,,\n";
}

}  // namespace

// MYM position files whose lines and fields are at or past every edge.
TEST_F(HostileInputTest, MymHostilePositionFiles) {
  const std::string huge(5000, '9');
  struct Case {
    const char* what;
    std::string mport;
  } cases[] = {
      {"empty file", ""},
      {"only line ends", std::string(300, '\n')},
      {"header without its empty line", std::string(150, 'h') + "\n" + std::string(120, 'x')},
      {"Ctrl-Z inside the header", "Portfolio\x1A\n\nAccount,A,B\n"},
      {"Ctrl-Z inside a position line", MportWith("100,XYZ,98.5,10\x1A"
                                                  "4.25,9875,0\n")},
      {"lines of thousands of characters",
       MportWith(huge + "\n" + std::string(3000, ',') + "\n" + "100,XYZ," + huge + "," + huge + "\n")},
      {"fields of 31 and more characters",
       MportWith(std::string(40, '1') + "," + std::string(40, 'X') + "," + std::string(40, '2') + "\n")},
      {"texts that are not numbers",
       MportWith("nan,XYZ,inf,-inf,1e999,-,,,,3/2/94\ninf,BND,nan,1e308,1e308,-1e308,,,,//\n"
                 "-,CDX,1,1.0,-,--,,,,1/2/345678901234567890\n")},
      {"dates at the edges", MportWith("1,XYZ,1,1,1,1,,,,/\n1,XYZ,1,1,1,1,,,,1/\n1,XYZ,1,1,1,1,,,,123/4/5\n"
                                       "1,XYZ,1,1,1,1,,,,1/234/5\n1,XYZ,1,1,1,1,,,," +
                                       std::string(40, '/') + "\n")},
      {"quotes and blanks only", MportWith("\"\"\"\",\"   \",\"\n   \n\"\n")},
      {"CR without LF", "Portfolio\r\r\rAccount,A,B\r100,XYZ,1,1,1,1\r"},
      {"NUL bytes", MportWith(std::string("100,X\0YZ,1,1,1,1\n", 17) + std::string("\0\0\0\n", 4))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("in/MSEC", kMsec);
    Write("in/MPORT", c.mport);
    Write("in/MSHORT", c.mport);
    EXPECT_EQ(Run(ImportMymFiles), kImportOk);
    ExpectSoundImport(Read("{pmcl}.imp"));
  }
}

// MYM security lists that end early, have no records or overlong ones.
TEST_F(HostileInputTest, MymHostileSecurityLists) {
  struct Case {
    const char* what;
    std::string msec;
    int result;
    int records;
  } cases[] = {
      {"empty file", "", kImportCancelled, 0},
      {"header only", "MYM\n\n\n", kImportCancelled, 0},
      {"100 header lines and no empty one",
       [] {
         std::string h;
         for (int i = 0; i < 100; ++i) h += "h\n";
         return h + "AAA,First\n";
       }(),
       kImportOk, 1},
      {"records of thousands of characters",
       "MYM\n\n\n" + std::string(4000, 'S') + "," + std::string(4000, 'N') + "\nXYZ,Example\n", kImportOk, 2},
      {"only commas", "MYM\n\n\n" + std::string(500, ',') + "\n,,,\nXYZ,Example\n", kImportOk, 1},
      {"Ctrl-Z ends the list",
       "MYM\n\n\nXYZ,Example\n\x1A"
       "BND,Never\n",
       kImportOk, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("in/MSEC", c.msec);
    Write("in/MPORT", MportWith("100,XYZ,98.5,104.25,9875,0,,,,3/2/94\n"));
    std::filesystem::remove(dir_.file("in/MSEC2SI"));
    int records = -1;
    on_verify_ = [&] {
      records = SecInfoCount();
      SecurityInfoRecord r;
      for (int i = 0; i < records; ++i) {
        ASSERT_EQ(SecInfoRead(i, &r), 0);
        EXPECT_LE(std::strlen(r.name), 27u);
        EXPECT_LE(std::strlen(r.symbol), 13u);
      }
    };
    // a list without records still reaches the verify step, which refuses it
    verify_result_ = c.records == 0 ? 1 : 0;
    EXPECT_EQ(Run(ImportMymFiles), c.result);
    EXPECT_EQ(records, c.records);
    ExpectWholeRecords(Exists("{pmcl}.imp") ? Read("{pmcl}.imp") : "");
  }
}

// Quicken reports whose rulers, rows and numbers are at every edge.
TEST_F(HostileInputTest, QuickenHostileReports) {
  const std::string qsec =
      "Security List\n\nSecurity             Symbol   Type\n"
      "-------------------- -------- ------------\n"
      "Acme Corp            acm      Stock\nBig Bond             bb       Bond\nA CD                 cd      "
      " CD\n";
  struct Case {
    const char* what;
    std::string qport;
  } cases[] = {
      {"empty file", ""},
      {"title only", "   Portfolio Value\n"},
      {"no ruler", "Portfolio Value\n\nSecurity Shares\nAcme Corp 100\n"},
      {"ruler of 81 dashes", "Title\n" + std::string(81, '-') + "\nAcme Corp 100\n"},
      {"ruler of 40 one-character columns",
       [] {
         std::string r;
         for (int i = 0; i < 40; ++i) r += "- ";
         return "Title\n" + r + "\nAcme Corp 100 10 1000\n";
       }()},
      {"ruler and rows of thousands of characters",
       "Title\n" + std::string(3000, '-') + "\n" + std::string(3000, 'A') + "\n"},
      {"quantity 0 and numbers that are not numbers",
       "Title\n-------------------- ---------- ---------- ----------\n"
       "Acme Corp                     0         nan       1e999\n"
       "Big Bond                   -inf           0           0\n"
       "A CD                          0           1           0\n"
       "Acme Corp            " +
           std::string(60, '9') +
           "\n"
           "Acme Corp            0.00000000000000000000000000000000000000001 1 " +
           std::string(30, '9') + "\n"},
      {"Ctrl-Z inside a row", "Title\n-------------------- ----------\nAcme C\x1Aorp   100\n"},
      {"CR only line ends", "Title\r-------------------- ----------\rAcme Corp   100\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("in/QSEC", qsec);
    Write("in/QPORT", c.qport);
    std::filesystem::remove(dir_.file("in/QSEC2SI"));
    EXPECT_EQ(Run(ImportQuickenFiles), kImportOk);
    ExpectSoundImport(Read("{pmcl}.imp"));
  }
}

// A kept list whose bytes are damaged anywhere is read as far as it is sound.
TEST_F(HostileInputTest, DamagedKeptSecurityInfoFiles) {
  SecurityInfoRecord good;
  SetSecurityField(good.name, sizeof good.name, "Acme Corp");
  SetSecurityField(good.symbol, sizeof good.symbol, "ACM");
  good.type = 0;
  good.cls = 0;
  MarkSecurityInfo(&good);
  std::uint8_t bytes[92];
  EncodeSecurityInfo(good, bytes);
  const std::string one(reinterpret_cast<char*>(bytes), 92);
  std::string all_ones(92, '\xFF');
  std::string marks_only(92, '\0');
  marks_only[46] = '\xED';
  marks_only[47] = '\xAF';
  marks_only[48] = '\xCE';
  marks_only[49] = '\xFA';
  struct Case {
    const char* what;
    std::string file;
    int sound;  // records a scan reads
  } cases[] = {
      {"empty", "", 0},
      {"one byte short", one.substr(0, 91), 0},
      {"all bits set", all_ones, 0},
      {"marks only, type and class 0", marks_only, 1},
      {"good then a part", one + one.substr(0, 50), 1},
      {"good, bad, good", one + all_ones + one, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("in/QSEC2SI", c.file);
    ASSERT_EQ(SecInfoOpen(dir_.file("in/QSEC2SI")), 0);
    SecurityInfoRecord r;
    int n = 0;
    while (SecInfoRead(n, &r) == 0) ++n;
    EXPECT_EQ(n, c.sound);
    EXPECT_EQ(SecInfoRead(-1, &r), -1);
    EXPECT_EQ(SecInfoRead(32767, &r), -1);
    SecInfoClose();
  }
}

// Numbers that are not finite pass through the price form unchanged (no
// conversion of a NaN or an infinity to an integer).
TEST(HostileText, PriceToFractionOfValuesThatAreNotFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const double cases[] = {
      inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300, 4503599627370495.5, -0.5};
  for (double v : cases) {
    double p = v;
    EXPECT_EQ(PriceToFraction(&p), 0);
    if (std::isnan(v)) {
      EXPECT_TRUE(std::isnan(p));
    } else if (std::isinf(v) || std::fabs(v) >= 1e300) {
      EXPECT_EQ(p, v);
    } else {
      EXPECT_TRUE(std::isfinite(p));
    }
  }
}

}  // namespace portimport
