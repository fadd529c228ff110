/*
 * Runs the MYM import on small export files and compares the import file, the log and the files
 * left on disk with what is expected. A test writes MSEC, MPORT or MSHORT, sets the verify hook or
 * its result, and calls RunMym. The types the hook sets decide how prices and amounts come out.
 * The kept list MSEC2SI lasts from run to run within a test, and its age against MSEC decides
 * whether the hook runs again.
 */
#include "portimport/readers/mym_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "portimport/framework/security_info.h"
#include "portimport/framework/tests/import_fixture.h"

namespace portimport {

namespace {

// The security rows follow the second empty line. The shorter lists below, which begin with h and
// two empty lines, keep to this without column headings.
const char* kMsec =
    "MYM Security List\n"
    "\n"
    "Symbol,Name\n"
    "\n"
    "XYZ,Example Industries\n";

std::string Mport(const std::string& positions) {
  return "Portfolio Holdings\n"
         "\n"
         "Account,A,B\n" +
         positions + "TOTALS:,,,\n";
}

// Type and class are written one higher than their index, so type 0 and class 0 both appear as 1.
// The stock price 104.25 becomes 104.064, its fraction counted in 256ths with three digits (0.25 *
// 256 = 64).
const char* kExampleRecord1 =
    ".START 1\r\n"
    "1 \"XYZ\" \"Example Industries\"\r\n"
    "\"MYM Import\"\r\n"
    "N N N N 1\r\n"
    "1 1 4\r\n"
    "0 0 N 0\r\n"
    "0 0 0\r\n"
    "0 0\r\n"
    "06/15/1994  104.064\r\n"
    "-1 0\r\n"
    ".END\r\n"
    "\r\n";

// Comes from the row 100,XYZ,98.5,104.25,9875,0. The amount is 100 * 98.5 = 9850, and the 25 is
// what is left of 9875 after it.
const char* kExampleRecord3 =
    ".START 3\r\n"
    "\"B\" 1 \"A\"\r\n"
    "1 \"XYZ\" \"Example Industries\"\r\n"
    "03/02/94 03/02/94 \"MYM Import\"\r\n"
    "100 98.128\r\n"
    "0 0 0 25 0 0 9850 9850\r\n"
    "N\r\n"
    ".END\r\n"
    "\r\n";

// The fields of the account line Account,A,B change places: B stands before the 1 and A after it.
const char* kAccountAB =
    ".START 2\r\n"
    "\"B\" 1 \"A\"\r\n"
    "2 N 1 N 0.0\r\n"
    "\"MYM Import\"\r\n"
    "N \" \" \" \" \" \" \" \"\r\n"
    ".END\r\n"
    "\r\n";

const char* kYear = ".START 18\r\n1994\r\n.END\r\n\r\n";

// A freshly built list has type OTH, so the default hook must mark the securities as stock for the
// expected records above to appear.
class MymTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    on_verify_ = [] { SetTypes({0, 0, 0, 0}, {0, 0, 0, 0}); };
  }
  int RunMym() { return Run(ImportMymFiles); }
  // The lines of the holding record (kind 3 or 4) in the import file.
  std::string Holding() {
    std::string imp = Read("{pmcl}.imp");
    // Kind 4 is returned only when there is no kind 3. The text is the first such record up to its
    // .END, or empty when neither was written.
    std::size_t at = imp.find(".START 3");
    if (at == std::string::npos) at = imp.find(".START 4");
    if (at == std::string::npos) return "";
    return imp.substr(at, imp.find(".END", at) - at);
  }
};

}  // namespace

TEST_F(MymTest, ExampleImportByteForByte) {
  Write("in/MSEC", Dos(kMsec));
  Write("in/MPORT", Dos(Mport("100,XYZ,98.5,104.25,9875,0,,,,3/2/94\n")));
  ASSERT_EQ(RunMym(), 0);
  EXPECT_EQ(verify_calls_, 1);
  EXPECT_EQ(last_kind_, 'M');
  EXPECT_EQ(Read("{pmcl}.imp"), std::string(kAccountAB) + kExampleRecord1 + kExampleRecord3 + kYear);
  EXPECT_TRUE(Exists("in/MSEC2SI"));
  EXPECT_FALSE(Exists("{pmcl}.esc"));
}

TEST_F(MymTest, LfLinesAndCtrlZReadAlike) {
  Write("in/MSEC", kMsec);
  Write("in/MPORT", Mport("100,XYZ,98.5,104.25,9875,0,,,,3/2/94\n") + "\x1a" + "junk\n");
  ASSERT_EQ(RunMym(), 0);
  EXPECT_EQ(Read("{pmcl}.imp"), std::string(kAccountAB) + kExampleRecord1 + kExampleRecord3 + kYear);
}

// A bond's quantity is multiplied by 100 (5 to 500) while its amount stays 5 * 980 = 4900. A CD
// priced at 1.0 becomes one piece of 10000; at 1.5 it keeps its 10 pieces. The fee case works out
// as 40 - 20 - 10 * 5 = -30 and is written as 30, without the sign.
TEST_F(MymTest, HoldingArithmeticByType) {
  struct Case {
    const char* what;
    int type;
    const char* line;
    const char* lines45;  // lines 4 and 5 of the holding record
  } cases[] = {
      {"stock", 0, "100,XYZ,98.5,104.25,9875,0", "100 98.128\r\n0 0 0 25 0 0 9850 9850"},
      {"bond", 1, "5,XYZ,980,99,4900,0", "500 980\r\n0 0 0 0 0 0 4900 4900"},
      {"cd at 1.0", 5, "10000,XYZ,1,1.0,10000,0", "1 10000\r\n0 0 0 0 0 0 10000 10000"},
      {"cd not at 1.0", 5, "10,XYZ,2,1.5,20,0", "10 2\r\n0 0 0 0 0 0 20 20"},
      {"mutual fund", 2, "12.5,XYZ,10.25,11,128.125,0", "12.5 10.25\r\n0 0 0 0 0 0 128.125 128.125"},
      {"fee from m - g - cost", 11, "10,XYZ,5,5,40,20", "10 5\r\n0 0 0 30 0 0 50 50"},
      {"large stock amount keeps its digits", 0, "1000,XYZ,1234.5,1234.5,1234500,0",
       "1000 1234.128\r\n0 0 0 0 0 0 1234500 1234500"},
  };
  for (const Case& c : cases) {
    // The kept list has to go as well: if it were found current, the hook would not run and the
    // previous case's type would stay in force.
    std::filesystem::remove_all(dir_.file("in"));
    Write("in/MSEC", kMsec);
    Write("in/MPORT", Mport(std::string(c.line) + ",,,,3/2/94\n"));
    int type = c.type;
    on_verify_ = [type] { SetTypes({type}, {0}); };
    ASSERT_EQ(RunMym(), 0) << c.what;
    std::string h = Holding();
    std::size_t at = h.find("\"MYM Import\"\r\n");
    ASSERT_NE(at, std::string::npos) << c.what;
    // The mark and its line end take 14 characters, so the rest starts at the quantity line.
    std::string rest = h.substr(at + 14);
    EXPECT_EQ(rest.substr(0, rest.find("\r\nN\r\n")), c.lines45) << c.what;
  }
}

TEST_F(MymTest, RecordOneLineFourByType) {
  struct Case {
    int type;
    const char* line4;
    const char* price_line;
  } cases[] = {{0, "1 1 4", "06/15/1994  104.064"},
               {1, "100 1 0", "06/15/1994  104.25"},
               {2, "1 1 0", "06/15/1994  104.25"}};
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_.file("in"));
    Write("in/MSEC", kMsec);
    Write("in/MPORT", Mport("100,XYZ,98.5,104.25,9875,0,,,,3/2/94\n"));
    int type = c.type;
    on_verify_ = [type] { SetTypes({type}, {3}); };
    ASSERT_EQ(RunMym(), 0);
    std::string imp = Read("{pmcl}.imp");
    EXPECT_NE(imp.find(std::string("N N N N 4\r\n") + c.line4 + "\r\n"), std::string::npos) << c.type;
    EXPECT_NE(imp.find(std::string(c.price_line) + "\r\n-1 0\r\n"), std::string::npos) << c.type;
  }
}

// Each position file brings its own account and year record. MPORT gives kind 3 and is imported
// before MSHORT, which gives kind 4.
TEST_F(MymTest, ShortFileGivesKindFourAndTwoAccountsAndYears) {
  Write("in/MSEC", kMsec);
  Write("in/MPORT", Mport("100,XYZ,98.5,104.25,9875,0,,,,3/2/94\n"));
  Write("in/MSHORT", Mport("50,XYZ,98.5,104.25,4925,0,,,,3/2/94\n"));
  ASSERT_EQ(RunMym(), 0);
  std::string imp = Read("{pmcl}.imp");
  auto count = [&](const std::string& what) {
    int n = 0;
    for (std::size_t at = imp.find(what); at != std::string::npos; at = imp.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(".START 2\r\n"), 2);
  EXPECT_EQ(count(".START 18\r\n"), 2);
  EXPECT_EQ(count(".START 3\r\n"), 1);
  EXPECT_EQ(count(".START 4\r\n"), 1);
  EXPECT_LT(imp.find(".START 3"), imp.find(".START 4"));
}

TEST_F(MymTest, OnlyTheShortFileIsImportedWhenTheLongOneIsMissing) {
  Write("in/MSEC", kMsec);
  Write("in/MSHORT", Mport("50,XYZ,98.5,104.25,4925,0,,,,3/2/94\n"));
  ASSERT_EQ(RunMym(), 0);
  EXPECT_NE(Read("import.log").find("Import file in\\MPORT not found"), std::string::npos);
  EXPECT_NE(Read("{pmcl}.imp").find(".START 4"), std::string::npos);
}

// The run stops before the verify step here, whereas a single missing position file is logged and
// passed over.
TEST_F(MymTest, BothPositionFilesMissingIsResult1) {
  Write("in/MSEC", kMsec);
  EXPECT_EQ(RunMym(), 1);
  EXPECT_FALSE(Exists("{pmcl}.imp"));
  EXPECT_EQ(verify_calls_, 0);
}

// A cancelled verify step gives result 5. If the list just built stayed on disk, a later run could
// take it for a verified one and skip the dialog.
TEST_F(MymTest, CancelledVerifyDeletesListAndLeavesMarker) {
  Write("in/MSEC", kMsec);
  Write("in/MPORT", Mport("100,XYZ,98.5,104.25,9875,0,,,,3/2/94\n"));
  verify_result_ = -1;
  EXPECT_EQ(RunMym(), 5);
  EXPECT_FALSE(Exists("in/MSEC2SI"));
  EXPECT_FALSE(Exists("{pmcl}.imp"));
  EXPECT_TRUE(Exists("{pmcl}.esc"));
}

TEST_F(MymTest, KeptListIsUsedUntilTheListFileChanges) {
  Write("in/MSEC", kMsec);
  Write("in/MPORT", Mport("100,XYZ,98.5,104.25,9875,0,,,,3/2/94\n"));
  // Dating MSEC 48 hours back makes the kept list clearly newer than it, whatever the resolution
  // of the file times.
  auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
  std::filesystem::last_write_time(dir_.file("in/MSEC"), old);
  ASSERT_EQ(RunMym(), 0);
  ASSERT_EQ(verify_calls_, 1);
  // Second run: the list file is older than the kept list, so no dialog and
  // the verified type (stock) is used.
  on_verify_ = nullptr;
  ASSERT_EQ(RunMym(), 0);
  EXPECT_EQ(verify_calls_, 1);
  EXPECT_NE(Read("{pmcl}.imp").find("1 1 4\r\n"), std::string::npos);
  // Touching the list file rebuilds and verifies the list again: the types
  // start over as OTH.
  std::filesystem::last_write_time(dir_.file("in/MSEC"),
                                   std::filesystem::file_time_type::clock::now() + std::chrono::hours(48));
  ASSERT_EQ(RunMym(), 0);
  EXPECT_EQ(verify_calls_, 2);
  // The 12 is type index 11 (OTH) plus one: the stock type verified in the first run is lost in
  // the rebuild.
  EXPECT_NE(Read("{pmcl}.imp").find("12 \"XYZ\" \"Example Industries\"\r\n"), std::string::npos);
}

TEST_F(MymTest, MissingListFileWithKeptListGoesOn) {
  Write("in/MSEC", kMsec);
  Write("in/MPORT", Mport("100,XYZ,98.5,104.25,9875,0,,,,3/2/94\n"));
  std::filesystem::last_write_time(dir_.file("in/MSEC"),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
  ASSERT_EQ(RunMym(), 0);
  std::filesystem::remove(dir_.file("in/MSEC"));
  ASSERT_EQ(RunMym(), 0);
  EXPECT_EQ(verify_calls_, 1);
  EXPECT_NE(Read("import.log").find("Required file in\\MSEC not found"), std::string::npos);
  EXPECT_NE(Read("{pmcl}.imp").find(".START 3"), std::string::npos);
}

TEST_F(MymTest, MissingListFileWithoutKeptListIsResult5) {
  Write("in/MPORT", Mport("100,XYZ,98.5,104.25,9875,0,,,,3/2/94\n"));
  EXPECT_EQ(RunMym(), 5);
  EXPECT_FALSE(Exists("in/MSEC2SI"));
  EXPECT_TRUE(Exists("{pmcl}.esc"));
}

// One damaged mark hides the records behind it too. Record 0 loses its mark, so BBB in record 1 is
// reported as unmatched although its own bytes are intact.
TEST_F(MymTest, OverwrittenMarkEndsTheScan) {
  Write("in/MSEC",
        "h\n\n\n"
        "AAA,First\n"
        "BBB,Second\n");
  Write("in/MPORT", Mport("1,AAA,1,1,1,0\n"
                          "1,BBB,1,1,1,0\n"));
  on_verify_ = [this] {
    SetTypes({2, 2}, {0, 0});
    // The path is taken before the list is closed, so that the same list can be opened again after
    // its bytes are changed on disk; the import goes on reading it once the hook returns.
    const std::string open = SecInfoPath();  // the list under verification
    SecInfoClose();
    std::string b = Read("in/MSEC2SI.TMP");
    b[46] = 0;  // record 0's first mark
    Write("in/MSEC2SI.TMP", b);
    SecInfoOpen(open);
  };
  ASSERT_EQ(RunMym(), 0);
  // The line end belongs to the search text, because .START 1 alone would also match the year
  // record .START 18.
  EXPECT_EQ(Read("{pmcl}.imp").find(".START 1\r\n"), std::string::npos);
  EXPECT_NE(Read("import.log").find("No security matches position BBB"), std::string::npos);
}

// Symbols match without regard to case, and one row gives a holding for each security it matches:
// AAA yields both First and Again. The account name is cut to 15 characters.
TEST_F(MymTest, PositionLinesThatMatchNothingOrTwiceAndTotalsInLowerCase) {
  Write("in/MSEC",
        "h\n\n\n"
        "AAA,First\n"
        ",no symbol\n"
        "aaa,Again\n"
        "CCC,Third\n");
  Write("in/MPORT",
        "h\n\nAcct,Long Account Name Here,Second\n"
        "1,AAA,1,1,1,0\n"
        ",skipped\n"
        "2,ZZZ,1,1,1,0\n"
        "totals:,,\n"
        "3,CCC,1,1,1,0\n");
  on_verify_ = [] {
    EXPECT_EQ(SecInfoCount(), 3);  // no gap for the line without a symbol
    SetTypes({2, 2, 2}, {0, 0, 0});
  };
  ASSERT_EQ(RunMym(), 0);
  std::string imp = Read("{pmcl}.imp");
  int n = 0;
  for (std::size_t at = imp.find(".START 3"); at != std::string::npos; at = imp.find(".START 3", at + 1)) ++n;
  EXPECT_EQ(n, 2);  // AAA matches two securities; CCC comes after the totals
  EXPECT_NE(imp.find("3 \"AAA\" \"Again\""), std::string::npos);
  EXPECT_NE(imp.find("\"Second\" 1 \"Long Account Na\""), std::string::npos);
  EXPECT_NE(Read("import.log").find("No security matches position ZZZ in in\\MPORT"), std::string::npos);
}

// The row ends after its sixth field, so there is no date to normalise, and both dates of the
// holding fall back to 06/15/1994.
TEST_F(MymTest, UnnormalisableDateBecomesTodayTwice) {
  Write("in/MSEC", kMsec);
  Write("in/MPORT", Mport("100,XYZ,98.5,104.25,9875,0\n"));
  ASSERT_EQ(RunMym(), 0);
  EXPECT_NE(Holding().find("06/15/1994 06/15/1994 \"MYM Import\""), std::string::npos);
}

// The row gives the symbol in its cut form of 13 characters, which is how the list stores the 16
// characters of MSEC.
TEST_F(MymTest, LongNamesAreCutInRecordOneOnly) {
  Write("in/MSEC",
        "h\n\n\n"
        "ABCDEFGHIJKLMNOP,The \"Quoted\" Very Long Name Company Inc\n");
  Write("in/MPORT", Mport("1,ABCDEFGHIJKLM,1,1,1,0\n"));
  on_verify_ = [] { SetTypes({2}, {0}); };
  ASSERT_EQ(RunMym(), 0);
  std::string imp = Read("{pmcl}.imp");
  // quotes inside a field are dropped; record 1 cuts symbol and name to 12
  // and 26, the holding writes the whole 13 and 27
  EXPECT_NE(imp.find("3 \"ABCDEFGHIJKL\" \"The Quoted Very Long Name \"\r\n"), std::string::npos);
  EXPECT_NE(imp.find("3 \"ABCDEFGHIJKLM\" \"The Quoted Very Long Name C\"\r\n"), std::string::npos);
}

TEST_F(MymTest, RestOfAnOverlongLineIsSkipped) {
  Write("in/MSEC", kMsec);
  std::string tail(200, 'x');
  // a position line whose rest (after 161 characters) would read as a
  // position line of its own if it were not skipped
  std::string longline =
      "100,XYZ,98.5,104.25,9875,0,,,,3/2/94," + std::string(161 - 37, 'x') + "7,XYZ,1,1,1,0";
  Write("in/MPORT", Mport(longline + "\n"));
  ASSERT_EQ(RunMym(), 0);
  // The row proper takes 37 characters and the filler 124, so 7,XYZ starts right after character
  // 161. Equal first and last places show that it made no second holding.
  std::string imp = Read("{pmcl}.imp");
  EXPECT_EQ(imp.find(".START 3"), imp.rfind(".START 3"));
}

TEST_F(MymTest, PositionFileEndingBeforeItsAccountLineGivesNothing) {
  Write("in/MSEC", kMsec);
  Write("in/MPORT", "header only\n\n");
  Write("in/MSHORT", Mport("50,XYZ,98.5,104.25,4925,0,,,,3/2/94\n"));
  ASSERT_EQ(RunMym(), 0);
  std::string imp = Read("{pmcl}.imp");
  EXPECT_EQ(imp.find(".START 2"), imp.rfind(".START 2"));
  EXPECT_EQ(imp.find(".START 3"), std::string::npos);
}

// Fields count from 0. Quotes are dropped wherever they stand, blanks around the text are cut and
// 31 characters are kept. An empty piece after the last comma is no field, so a,b, has no field 2.
TEST(MymText, GetCsvTokenTable) {
  struct Case {
    const char* line;
    int n;
    const char* value;  // nullptr: no field
  } cases[] = {
      {"a,b,c", 1, "b"},
      {" \"quoted\" ,x", 0, "quoted"},
      {"\"a,b\",c", 0, "a"},  // a comma inside quotes still ends the field
      {"a,b", 2, nullptr},
      {"a,b,", 2, nullptr},
      {"ab\"cd\"ef,x", 0, "abcdef"},
      {"a,  padded   ,b", 1, "padded"},
      {"0123456789012345678901234567890123456789,x", 0, "0123456789012345678901234567890"},
  };
  for (const Case& c : cases) {
    auto v = GetCsvToken(c.line, c.n);
    if (!c.value) {
      EXPECT_FALSE(v.has_value()) << c.line;
    } else {
      ASSERT_TRUE(v.has_value()) << c.line;
      EXPECT_EQ(*v, c.value) << c.line;
    }
  }
}

// Result 0 pads month and day to two digits and cuts the year to four, so 199456 becomes 1994.
// Result 1 comes from the size 21, 2 from a month without a slash after one or two digits, and 3
// from the same trouble in the day. The text stays unchanged in the failing cases.
TEST(MymText, NormalizeDateTable) {
  struct Case {
    const char* in;
    int size;
    int rc;
    const char* out;
  } cases[] = {
      {"3/2/94", 20, 0, "03/02/94"},
      {"12/31/1994", 20, 0, "12/31/1994"},
      {"1/2/199456", 20, 0, "01/02/1994"},
      {"3/2/94", 21, 1, "3/2/94"},
      {"", 20, 2, ""},
      {"123/1/94", 20, 2, "123/1/94"},
      {"3-2-94", 20, 2, "3-2-94"},
      {"3/2", 20, 3, "3/2"},
      {"3/222/94", 20, 3, "3/222/94"},
  };
  for (const Case& c : cases) {
    std::string d = c.in;
    EXPECT_EQ(NormalizeDate(&d, c.size), c.rc) << c.in;
    EXPECT_EQ(d, c.out) << c.in;
  }
}

// Within one day the clock time decides: a list file as old as the kept list brings no dialog, one
// ten minutes newer does.
TEST_F(MymTest, SameDayListFileIsComparedByTime) {
  Write("in/MSEC", kMsec);
  Write("in/MPORT", Mport("100,XYZ,98.5,104.25,9875,0,,,,3/2/94\n"));
  ASSERT_EQ(RunMym(), 0);
  ASSERT_EQ(verify_calls_, 1);
  // noon of a day ten days ago, so that ten minutes either way stay on it
  using namespace std::chrono;
  auto day = floor<days>(system_clock::now() - days(10)) + hours(12);
  // The file clock may count from another epoch than the system clock, so a time is carried over
  // as its distance from now.
  auto file_time = [](system_clock::time_point t) {
    return std::filesystem::file_time_type::clock::now() + (t - system_clock::now());
  };
  struct Case {
    minutes list_offset;
    int dialogs;  // verify calls the run adds
  } cases[] = {{minutes(-10), 0}, {minutes(0), 0}, {minutes(10), 1}};
  for (const Case& c : cases) {
    std::filesystem::last_write_time(dir_.file("in/MSEC2SI"), file_time(day));
    std::filesystem::last_write_time(dir_.file("in/MSEC"), file_time(day + c.list_offset));
    int before = verify_calls_;
    ASSERT_EQ(RunMym(), 0);
    EXPECT_EQ(verify_calls_ - before, c.dialogs) << c.list_offset.count();
  }
}

}  // namespace portimport
