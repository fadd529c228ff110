/*
 * Checks the Quicken import in two ways: whole runs over small QSEC and QPORT reports, and direct
 * calls of the functions that split rulers, cut cells, pick types, match names and work out
 * holdings. Qsec, Row and Qport build the reports, and their rows must line up with the dashed
 * rulers, since the reader takes its columns from there. With no verify hook set, the types come
 * from the type text of the list.
 */
#include "portimport/readers/quicken_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "portimport/framework/security_info.h"
#include "portimport/framework/security_tables.h"
#include "portimport/framework/tests/import_fixture.h"

namespace portimport {

namespace {

// The ruler puts the columns at 0, 21 and 30, so a row needs its symbol at offset 21 and its type
// at 30.
std::string Qsec(const std::string& rows) {
  return "                 Security List\n"
         "\n"
         "Security             Symbol   Type\n"
         "-------------------- -------- ------------\n" +
         rows;
}

// A row of the portfolio value report: name, quantity, price, value.
std::string Row(const char* name, const char* qty, const char* price, const char* value) {
  char buf[100];
  // The name is cut to 20 characters, but the numbers are only padded to 10: a longer one would
  // push the cells after it out of the columns that Qport's ruler sets.
  std::snprintf(buf, sizeof buf, "%-20.20s %10s %10s %10s\n", name, qty, price, value);
  return buf;
}

// The closing cash row has no quantity or price, and the expected import shows no holding for it.
std::string Qport(const std::string& title, const std::string& rows) {
  return "   " + title + "\n\n" +
         "Security                 Shares      Price      Value\n"
         "-------------------- ---------- ---------- ----------\n" +
         rows + Row("-Cash-", "", "", "12.00");
}

class QuickenTest : public ImportTest {
 protected:
  int RunQuicken() { return Run(ImportQuickenFiles); }
  std::string Holding() {
    std::string imp = Read("{pmcl}.imp");
    std::size_t at = imp.find(".START 3");
    if (at == std::string::npos) return "";
    return imp.substr(at, imp.find(".END", at) - at);
  }
};

}  // namespace

// The symbol is written in capitals, 1,050.00 loses its comma, and 10.5 becomes 10.128 (half of
// 256). The title Portfolio Value names no account, so Quicken Import takes its place.
TEST_F(QuickenTest, StockImportByteForByte) {
  Write("in/QSEC", Dos(Qsec("Acme Corp            acm      Stock\n")));
  Write("in/QPORT", Dos(Qport("Portfolio Value", Row("Acme Corp", "100", "10.5", "1,050.00"))));
  ASSERT_EQ(RunQuicken(), 0);
  EXPECT_EQ(verify_calls_, 1);
  EXPECT_EQ(last_kind_, 'Q');
  EXPECT_EQ(Read("{pmcl}.imp"),
            ".START 2\r\n"
            "\"Quicken Import\" 1 \"Quicken Import\"\r\n"
            "2 N 1 N 0.0\r\n"
            "\"Quicken Import\"\r\n"
            "N \" \" \" \" \" \" \" \"\r\n"
            ".END\r\n\r\n"
            ".START 1\r\n"
            "1 \"ACM\" \"Acme Corp\"\r\n"
            "\"Quicken Import\"\r\n"
            "N N N N 1\r\n"
            "1 1 4\r\n"
            "0 0 N 0\r\n"
            "0 0 0\r\n"
            "0 0\r\n"
            "06/15/1994  10.128\r\n"
            "-1 0\r\n"
            ".END\r\n\r\n"
            ".START 3\r\n"
            "\"Quicken Import\" 1 \"Quicken Import\"\r\n"
            "1 \"ACM\" \"Acme Corp\"\r\n"
            "06/15/1994  06/15/1994  \"Quicken Import\"\r\n"
            "100 10.128\r\n"
            "0 0 0 0.0 0 0 1050 1050\r\n"
            "Y\r\n"
            ".END\r\n\r\n"
            ".START 18\r\n1994\r\n.END\r\n\r\n");
}

TEST_F(QuickenTest, HoldingArithmeticByType) {
  struct Case {
    int type;
    double qty, price, value;
    double want_qty, want_unit;
  } cases[] = {
      {0, 100, 10.5, 1050, 100, 10.128},
      {1, 10, 98, 9800, 1000, 980},
      {5, 5000, 1, 5000, 1, 5000},
      {5, 10, 1.5, 15, 10, 1.5},
      {2, 4, 9, 50, 4, 12.5},
      {0, 0, 10.5, 0, 0, 10.128},  // no division by a quantity of 0
      {2, 0, 7, 0, 0, 7},
  };
  for (const Case& c : cases) {
    QuickenPosition p;
    p.quantity = c.qty;
    p.value = c.value;
    QuickenHoldingArithmetic(c.type, c.price, &p);
    EXPECT_DOUBLE_EQ(p.quantity, c.want_qty) << c.type << " " << c.qty;
    EXPECT_NEAR(p.unit_price, c.want_unit, 1e-9) << c.type << " " << c.qty;
  }
}

// Cutting the title to 15 characters leaves a blank at the end, which is dropped too. The class
// line shows 10 because a bond gets class 9 by default and one is added.
TEST_F(QuickenTest, BondAndCdRowsThroughTheReport) {
  Write("in/QSEC", Qsec("Big Bond             BBD      Bond\n"));
  Write("in/QPORT", Qport("MY IRA ACCOUNT XYZ", Row("Big Bond", "10", "98", "9800")));
  ASSERT_EQ(RunQuicken(), 0);
  std::string h = Holding();
  EXPECT_NE(h.find("\"MY IRA ACCOUNT\" 1 \"MY IRA ACCOUNT\"\r\n2 \"BBD\" \"Big Bond\""), std::string::npos);
  EXPECT_NE(h.find("1000 980\r\n0 0 0 0.0 0 0 9800 9800\r\n"), std::string::npos);
  EXPECT_NE(Read("{pmcl}.imp").find("N N N N 10\r\n100 1 0\r\n"), std::string::npos);
}

// A column is counted when a blank ends its run of dashes. A run that reaches the end of an
// 81-character ruler is stored but not counted, so 20 dashes, a blank and 60 dashes give count 1
// with the second column in entry 1. Unused entries stay at start 80 and width 0, which reads as
// an empty cell.
TEST(QuickenText, RulerColumns) {
  struct Case {
    std::string ruler;
    int count;
    std::vector<std::pair<int, int>> cols;
  } cases[] = {
      {"---- --  ---", 3, {{0, 4}, {5, 2}, {9, 3}}},
      {"   ---", 1, {{3, 3}}},
      {std::string(81, '-'), 0, {{0, 81}}},  // a run to the very end is the extra entry
      {std::string(20, '-') + " " + std::string(60, '-'), 1, {{0, 20}, {21, 60}}},
  };
  for (auto& c : cases) {
    std::string r = c.ruler;
    if (r.size() < 80) r.resize(80, ' ');
    ReportColumn cols[kReportColumnsMax];
    EXPECT_EQ(RulerColumns(r, cols), c.count) << c.ruler;
    for (std::size_t k = 0; k < c.cols.size(); ++k) {
      EXPECT_EQ(cols[k].start, c.cols[k].first) << c.ruler << " column " << k;
      EXPECT_EQ(cols[k].width, c.cols[k].second) << c.ruler << " column " << k;
    }
    EXPECT_EQ(cols[15].start, 80);
    EXPECT_EQ(cols[15].width, 0);
  }
  std::string many;
  for (int i = 0; i < 20; ++i) many += "-- ";
  many.resize(80, ' ');
  ReportColumn cols[kReportColumnsMax];
  EXPECT_EQ(RulerColumns(many, cols), 15);  // sixteen entries at most
}

// Leading blanks go before the title is cut to 15 characters; cut first, the indented MY IRA
// ACCOUNT would lose its last letter.
TEST(QuickenText, CellsAndTitle) {
  std::string line = "  Acme Corp      12.5   ";
  line.resize(80, ' ');
  EXPECT_EQ(ReportCell(line, {0, 12}, false), "  Acme Corp");
  EXPECT_EQ(ReportCell(line, {0, 12}, true), "Acme Corp");
  EXPECT_EQ(ReportCell(line, {80, 0}, true), "");
  struct TitleCase {
    const char *line, *title;
  } titles[] = {{"   Portfolio Value   ", "Quicken Import"},
                {"PORTFOLIO VALUE", "Quicken Import"},
                {"  MY IRA ACCOUNT", "MY IRA ACCOUNT"},
                {"A title longer than fifteen", "A title longer"},
                {"Portfolio Values", "Quicken Import"}};  // cut to 15, then compared
  for (auto& t : titles) {
    std::string l = t.line;
    l.resize(80, ' ');
    EXPECT_EQ(QuickenTitle(l), t.title) << t.line;
  }
}

// Two characters are needed to tell Foreign, Fixed and Futures apart, or CD and Call. A text of
// one character or none falls to type 11, whose default class is 15.
TEST(QuickenText, TypeAndDefaultClass) {
  struct Case {
    const char* text;
    int type, cls;
  } cases[] = {{"Stock", 0, 0},    {"bond", 1, 9},    {"Mutual Fund", 2, 0}, {"CD", 5, 8},
               {"Treasury", 3, 8}, {"Foreign", 4, 4}, {"Fixed", 6, 4},       {"Var", 7, 4},
               {"Futures", 8, 7},  {"Put", 9, 0},     {"Call", 10, 0},       {"Option", 11, 15},
               {"S", 11, 15},      {"", 11, 15}};
  for (const Case& c : cases) {
    EXPECT_EQ(QuickenTypeIndex(c.text), c.type) << c.text;
    EXPECT_EQ(DefaultClassForType(QuickenTypeIndex(c.text)), c.cls) << c.text;
  }
}

TEST_F(QuickenTest, NameMatching) {
  Write("in/QSEC", Qsec("ACME CORP            A1       Stock\n"
                        "ACME                 A2       Stock\n"
                        "BETA INDUSTRIES      B1       Stock\n"));
  // ReadQuickenSecurities takes only the directory, so the list it fills has to be opened first
  // and closed at the end of the test.
  ASSERT_EQ(SecInfoOpen(dir_.file("in/QSEC2SI")), 0);
  ASSERT_EQ(ReadQuickenSecurities(dir_.path() + "/in"), 0);
  struct Case {
    const char* row;
    const char* symbol;  // nullptr: no match
  } cases[] = {
      {"ACME", "A2"},                                   // the exact name wins over ACME CORP before it
      {"acme corp", "A1"}, {"ACME CORPORATION", "A1"},  // agrees with ACME CORP over its length
      {"ACME CO.", "A2"},                               // differs from ACME CORP at its eighth character
      {"BETA", "B1"},      {"GAMMA", nullptr},
  };
  // ACME CORPORATION agrees with ACME CORP over nine characters and gets A1. ACME CO. fails there
  // and then agrees with ACME over four, which gives A2.
  for (const Case& c : cases) {
    SecurityInfoRecord r;
    int i = MatchQuickenSecurity(c.row, &r);
    if (!c.symbol) {
      EXPECT_EQ(i, -1) << c.row;
    } else {
      ASSERT_GE(i, 0) << c.row;
      EXPECT_STREQ(r.symbol, c.symbol) << c.row;
    }
  }
  SecInfoClose();
}

// The two reports treat an empty row differently: the security list goes on past it, so two
// securities are counted, but the portfolio ends there and the Acme Corp row behind it gives no
// holding.
TEST_F(QuickenTest, UnmatchedRowsAreLoggedAndListEndsAtEmptyRow) {
  Write("in/QSEC", Qsec("Acme Corp            ACM      Stock\n"
                        "\n"
                        "Zeta Fund            ZF       Mutual Fund\n"));
  Write("in/QPORT", "Title\n\nSecurity Shares\n-------------------- ---------- ---------- ----------\n" +
                        Row("Nobody Inc", "1", "1", "1") + Row("Zeta Fund", "2", "3", "6") + "\n" +
                        Row("Acme Corp", "1", "1", "1"));
  on_verify_ = [] { EXPECT_EQ(SecInfoCount(), 2); };
  ASSERT_EQ(RunQuicken(), 0);
  std::string imp = Read("{pmcl}.imp");
  EXPECT_EQ(imp.find(".START 3"), imp.rfind(".START 3"));
  EXPECT_NE(imp.find("3 \"ZF\" \"Zeta Fund\""), std::string::npos);
  EXPECT_NE(Read("import.log").find("No security matches position Nobody Inc in in\\QPORT"),
            std::string::npos);
}

TEST_F(QuickenTest, MissingPortfolioIsResult1BeforeAnything) {
  Write("in/QSEC", Qsec("Acme Corp            ACM      Stock\n"));
  EXPECT_EQ(RunQuicken(), 1);
  EXPECT_EQ(verify_calls_, 0);
  EXPECT_FALSE(Exists("in/QSEC2SI"));
  EXPECT_NE(Read("import.log").find("Import file in\\QPORT not found"), std::string::npos);
}

// An empty list still passes through the verify step, and the import then holds the account and
// the year without a holding.
TEST_F(QuickenTest, SecurityListWithoutRulerGivesEmptyList) {
  Write("in/QSEC", "no ruler here\n");
  Write("in/QPORT", Qport("Portfolio Value", Row("Acme Corp", "100", "10.5", "1050")));
  on_verify_ = [] { EXPECT_EQ(SecInfoCount(), 0); };
  ASSERT_EQ(RunQuicken(), 0);
  std::string imp = Read("{pmcl}.imp");
  EXPECT_NE(imp.find(".START 2"), std::string::npos);
  EXPECT_EQ(imp.find(".START 3"), std::string::npos);
  EXPECT_NE(imp.find(".START 18"), std::string::npos);
}

// Double quotes enclose the texts of the import file, so one inside a name would end it early.
// List and row are changed alike and still match.
TEST_F(QuickenTest, DoubleQuotesInNamesAndTitleBecomeApostrophes) {
  Write("in/QSEC", Qsec("The \"Best\" Fund      BF       Mutual Fund\n"));
  Write("in/QPORT", Qport("Joe\"s IRA", Row("The \"Best\" Fund", "2", "3", "6")));
  ASSERT_EQ(RunQuicken(), 0);
  std::string imp = Read("{pmcl}.imp");
  EXPECT_NE(imp.find("\"Joe's IRA\" 1 \"Joe's IRA\"\r\n"), std::string::npos);
  EXPECT_NE(imp.find("3 \"BF\" \"The 'Best' Fund\"\r\n"), std::string::npos);
  EXPECT_EQ(imp.find("\"\""), std::string::npos);
}

TEST_F(QuickenTest, PortfolioWithoutRulerGivesAccountAndYearOnly) {
  Write("in/QSEC", Qsec("Acme Corp            ACM      Stock\n"));
  Write("in/QPORT", "Portfolio Value\nno ruler\n");
  ASSERT_EQ(RunQuicken(), 0);
  std::string imp = Read("{pmcl}.imp");
  EXPECT_EQ(imp.find(".START 1\r\n"), std::string::npos);
  EXPECT_NE(imp.find(".START 18"), std::string::npos);
}

TEST_F(QuickenTest, KeptListAndCancel) {
  Write("in/QSEC", Qsec("Acme Corp            ACM      Stock\n"));
  Write("in/QPORT", Qport("Portfolio Value", Row("Acme Corp", "100", "10.5", "1050")));
  // The list file is made older than the kept list, so the second run asks nothing; the later
  // change to 48 hours ahead forces the dialog that is then cancelled.
  std::filesystem::last_write_time(dir_.file("in/QSEC"),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
  ASSERT_EQ(RunQuicken(), 0);
  ASSERT_EQ(RunQuicken(), 0);
  EXPECT_EQ(verify_calls_, 1);
  std::filesystem::last_write_time(dir_.file("in/QSEC"),
                                   std::filesystem::file_time_type::clock::now() + std::chrono::hours(48));
  verify_result_ = -1;
  EXPECT_EQ(RunQuicken(), 5);
  EXPECT_EQ(verify_calls_, 2);
  // Cancelling also removes the kept list of the earlier runs, so the next import has to build and
  // verify a new one.
  EXPECT_FALSE(Exists("in/QSEC2SI"));
  EXPECT_TRUE(Exists("{pmcl}.esc"));
}

}  // namespace portimport
