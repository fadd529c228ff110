// The dBASE reader's pass on fixture tables, with a scripted verifier in
// place of the dialogs.
#include "portimport/dbf/dbf_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbase/table/exceptions.h"
#include "portimport/dbf/ffstor.h"
#include "portimport/framework/security_info.h"
#include "portimport/framework/security_tables.h"
#include "portimport/framework/tests/import_fixture.h"
#include "testsupport/dbf_fixture.h"

namespace portimport {

// The dBASE table library that the reader is built on.
using namespace dbase;

namespace {

class DbfReaderTest : public ImportTest {
 protected:
  void WriteTables(const std::vector<dbffix::Security>& sec, const std::vector<dbffix::Portfolio>& port,
                   const std::vector<dbffix::Transaction>& trans) {
    WriteTable("KDZSEC.DBF", dbffix::SecurityTable(sec));
    WriteTable("KDZPORT.DBF", dbffix::PortfolioTable(port));
    WriteTable("KDZTRANS.DBF", dbffix::TransactionTable(trans));
  }
  void WriteTable(const std::string& name, const testdbf::Table& t) {
    Write("in/workport.por/" + name, testdbf::table_bytes(t));
  }
  void WriteSample() {
    WriteTables(dbffix::SampleSecurities(), dbffix::SamplePortfolios(), dbffix::SampleTransactions());
  }
  int RunDbf() { return Run(ImportDbfFiles); }
  // The run's own scratch files are gone whatever the result.
  void ExpectNoScratch() {
    EXPECT_FALSE(Exists("_ffstor.age"));
    EXPECT_FALSE(Exists("in/QSEC2SI"));
  }
};

// The records 1, 2, 3, 4 and 18 of the sample, byte for byte.
TEST_F(DbfReaderTest, SampleImportFileByteForByte) {
  WriteSample();
  ASSERT_EQ(RunDbf(), kImportOk);
  EXPECT_EQ(Read("{pmcl}.imp"), Dos(dbffix::SampleImportText()));
  EXPECT_EQ(verify_calls_, 1);
  EXPECT_EQ(last_kind_, 'T');
  EXPECT_EQ(Read("import.log"), "");
  EXPECT_FALSE(Exists("{pmcl}.esc"));
  ExpectNoScratch();
}

// What the user sees and may change in the verify step: the securities in
// table order without the deleted and symbol-less ones, with the fields the
// reader fills.
TEST_F(DbfReaderTest, SecurityInfoFileAsVerified) {
  WriteSample();
  std::vector<SecurityInfoRecord> seen;
  on_verify_ = [&] {
    SecurityInfoRecord r;
    for (int i = 0; SecInfoRead(i, &r) == 0; ++i) seen.push_back(r);
    EXPECT_EQ(SecInfoCount(), 3);
  };
  ASSERT_EQ(RunDbf(), kImportOk);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_STREQ(seen[0].symbol, "XYZ");
  EXPECT_STREQ(seen[0].name, "Example Industries");
  EXPECT_EQ(std::string(seen[0].text), "Blue chip" + std::string(16, ' '));  // trimmed when written
  EXPECT_STREQ(seen[0].code, "A");
  EXPECT_EQ(seen[0].price, 104.25);
  EXPECT_EQ(seen[0].month, 6);
  EXPECT_EQ(seen[0].day, 10);
  EXPECT_EQ(seen[0].year, 1994);
  EXPECT_EQ(seen[0].number, 1);
  EXPECT_EQ(seen[0].type, kTypeStock);
  EXPECT_EQ(seen[0].cls, 0);
  EXPECT_STREQ(seen[1].symbol, "USB");
  EXPECT_STREQ(seen[2].symbol, "GLD");
  EXPECT_EQ(seen[2].type, kTypeMutualFund);
  EXPECT_EQ(seen[2].cls, 14);
  EXPECT_EQ(seen[2].year, 0);
}

TEST_F(DbfReaderTest, TypeLetters) {
  struct Case {
    char letter;
    int type, cls;
  } cases[] = {{'S', 0, 0},  {'s', 0, 0},  {'B', 1, 9},   {'C', 2, 8},   {'M', 2, 0},   {'m', 2, 0},
               {'P', 2, 14}, {'p', 2, 14}, {'X', 11, 15}, {' ', 11, 15}, {'\0', 11, 15}};
  for (const Case& c : cases) {
    DbfTypeClass tc = DbfTypeOfLetter(c.letter);
    EXPECT_EQ(tc.type, c.type) << int(c.letter);
    EXPECT_EQ(tc.cls, c.cls) << int(c.letter);
  }
}

TEST_F(DbfReaderTest, NumbersOfCharacterFields) {
  struct Case {
    const char* text;
    long value;
  } cases[] = {{"12", 12}, {"  12  ", 12}, {"0012", 12}, {"-5", -5},   {"+7", 7},
               {"", 0},    {"   ", 0},     {"A12", 0},   {"12A3", 12}, {"999999999999", 999999999}};
  for (const Case& c : cases) EXPECT_EQ(DbfNumber(c.text), c.value) << c.text;
}

// What the user changes in the dialogs reaches the records 1 and the lines
// the transactions copy.
TEST_F(DbfReaderTest, EditsOfTheVerifyStepReachEveryRecord) {
  WriteTables({{"1", "X", "abc", "Alpha", "", "", dbffix::Date(1994, 1, 1), 10.5}}, {{"1", "P", "", ""}},
              {{"1", "1", " 0", "", dbffix::Date(1994, 1, 1), dbffix::Date(1994, 1, 2), 2, 10.5, 0}});
  on_verify_ = [] {
    SecurityInfoRecord r;
    ASSERT_EQ(SecInfoRead(0, &r), 0);
    EXPECT_EQ(r.type, kTypeOther);
    SetSecurityField(r.symbol, sizeof r.symbol, "ABCDEFGHIJKLM");
    r.type = kTypeStock;
    r.cls = 2;
    SecInfoWrite(0, r);
  };
  ASSERT_EQ(RunDbf(), kImportOk);
  const std::string imp = Read("{pmcl}.imp");
  EXPECT_NE(
      imp.find(
          ".START 1\r\n1 \"ABCDEFGHIJKL\" \"Alpha\"\r\n\"Tessaloranthe Import\"\r\nN N N N 3\r\n1 1 4\r\n"),
      std::string::npos)
      << imp;
  EXPECT_NE(imp.find("01/01/1994 10.128\r\n"), std::string::npos);
  EXPECT_NE(imp.find(".START 3\r\nQV0001 1 \"P\"\r\n1 \"ABCDEFGHIJKL\" \"Alpha\"\r\n01/01/1994 01/02/1994 "
                     "\"QV Import\"\r\n"
                     "2 10.128\r\n0 0 0 0 0 0 21 21\r\n"),
            std::string::npos)
      << imp;
}

// Each transaction's price follows its own security's type: a stock's in
// the fraction form, any other as it is, whatever the first security is.
TEST_F(DbfReaderTest, TransactionPriceFormFollowsItsSecurity) {
  WriteTables({{"1", "M", "FND", "Fund", "", "", "", 10.5}, {"2", "S", "STK", "Stock", "", "", "", 20.5}},
              {{"1", "P", "", ""}},
              {{"1", "1", " 0", "", "", "", 4, 10.5, 0}, {"1", "2", " 0", "", "", "", 4, 20.5, 0}});
  ASSERT_EQ(RunDbf(), kImportOk);
  const std::string imp = Read("{pmcl}.imp");
  EXPECT_NE(
      imp.find("3 \"FND\" \"Fund\"\r\n00/00/0 00/00/0 \"QV Import\"\r\n4 10.5\r\n0 0 0 0 0 0 42 42\r\n"),
      std::string::npos)
      << imp;
  EXPECT_NE(
      imp.find("1 \"STK\" \"Stock\"\r\n00/00/0 00/00/0 \"QV Import\"\r\n4 20.128\r\n0 0 0 0 0 0 82 82\r\n"),
      std::string::npos)
      << imp;
  // every date was blank: the closing year is 0
  EXPECT_NE(imp.find(".START 18\r\n0\r\n.END\r\n\r\n"), std::string::npos);
}

// Without a transaction that gives a record, record 18 carries the year of
// the last security's price date, also of one skipped for its empty symbol.
TEST_F(DbfReaderTest, ClosingYearFromTheLastPriceDate) {
  WriteTables({{"1", "S", "A", "A", "", "", dbffix::Date(1993, 5, 1), 1},
               {"2", "S", "", "No symbol", "", "", dbffix::Date(1996, 5, 1), 1},
               {"3", "S", "C", "Deleted", "", "", dbffix::Date(1999, 5, 1), 1, true}},
              {{"1", "P", "", ""}},
              {{"1", "1", " 1", "", dbffix::Date(2001, 1, 1), dbffix::Date(2001, 1, 1), 1, 1, 0}});
  ASSERT_EQ(RunDbf(), kImportOk);
  const std::string imp = Read("{pmcl}.imp");
  EXPECT_EQ(imp.find(".START 3"), std::string::npos);
  EXPECT_NE(imp.find(".START 18\r\n1996\r\n"), std::string::npos) << imp;
}

// Numbers keep their digits, and a double quote inside a quoted text
// becomes an apostrophe.
TEST_F(DbfReaderTest, LargeNumbersAndQuotes) {
  WriteTables({{"1", "S", "BIG", "The \"Big\" Co", "Say \"hi\"", "", "", 1234.5}},
              {{"1", "My \"best\"", "A \"b\"", ""}},
              {{"1", "1", " 0", "Memo \"x\"", "", "", 12345.5, 1234.5, 12.34}});
  ASSERT_EQ(RunDbf(), kImportOk);
  const std::string imp = Read("{pmcl}.imp");
  EXPECT_NE(imp.find("1 \"BIG\" \"The 'Big' Co\"\r\n\"Say 'hi'\"\r\n"), std::string::npos) << imp;
  EXPECT_NE(imp.find("00/00/0 1234.128\r\n"), std::string::npos);
  EXPECT_NE(imp.find("QV0001 1 \"My 'best'\"\r\n2 N 1 N 0.0\r\n\"A 'b'\"\r\n"), std::string::npos);
  EXPECT_NE(imp.find("\"Memo 'x'\"\r\n12345.5 1234.128\r\n0 0 0 12.34 0 0 15240519.75 15240532.09\r\n"),
            std::string::npos)
      << imp;
}

// Two securities with one number: the transactions get the line of the one
// earlier in table order, whose record 1 is written last.
TEST_F(DbfReaderTest, DuplicateSecurityNumbersTakeTheEarlierOne) {
  WriteTables({{"7", "S", "FIRST", "First", "", "", "", 1}, {"7", "S", "SECOND", "Second", "", "", "", 1}},
              {{"1", "P", "", ""}}, {{"1", "7", " 0", "", "", "", 1, 1, 0}});
  ASSERT_EQ(RunDbf(), kImportOk);
  const std::string imp = Read("{pmcl}.imp");
  EXPECT_LT(imp.find("\"SECOND\""), imp.find("1 \"FIRST\" \"First\"\r\n\"Tess"));
  EXPECT_NE(imp.find(".START 3\r\nQV0001 1 \"P\"\r\n1 \"FIRST\" \"First\"\r\n"), std::string::npos) << imp;
}

// A transaction whose security or portfolio gave no record (skipped,
// deleted, missing, or a number that has no slot) is left out and logged;
// the others are written.
TEST_F(DbfReaderTest, TransactionsWithoutKeptLinesAreLeftOutAndLogged) {
  WriteTables({{"0", "S", "ZERO", "Zero", "", "", "", 1},
               {"2", "S", "", "Blank symbol", "", "", "", 1},
               {"3", "S", "DEL", "Deleted", "", "", "", 1, true},
               {"-3", "S", "NEG", "Negative", "", "", "", 1}},
              {{"1", "P", "", ""}, {"40000", "Far", "", ""}},
              {{"1", "2", " 0", "", "", "", 1, 1, 0},
               {"1", "3", " 0", "", "", "", 1, 1, 0},
               {"1", "9", " 0", "", "", "", 1, 1, 0},
               {"5", "0", " 0", "", "", "", 1, 1, 0},
               {"40000", "0", " 0", "", "", "", 1, 1, 0},
               {"1", "-3", " 0", "", "", "", 1, 1, 0},
               {"1", "0", " 2", "Kept", "", "", 1, 1, 0}});
  ASSERT_EQ(RunDbf(), kImportOk);
  const std::string imp = Read("{pmcl}.imp");
  EXPECT_EQ(imp.find(".START 3"), std::string::npos) << imp;
  EXPECT_NE(imp.find(".START 4\r\nQV0001 1 \"P\"\r\n1 \"ZERO\" \"Zero\"\r\n00/00/0 00/00/0 \"Kept\"\r\n"),
            std::string::npos)
      << imp;
  EXPECT_NE(imp.find("QV40000 1 \"Far\"\r\n"), std::string::npos);
  const std::string log = Read("import.log");
  EXPECT_EQ(
      log,
      "Cannot keep 1 \"NEG\" \"Negative\" for its transactions\r\n"
      "Cannot keep QV40000 1 \"Far\" for its transactions\r\n"
      "Transaction 1 of in\\workport.por\\KDZTRANS.DBF names security 2, which has no record; left out\r\n"
      "Transaction 2 of in\\workport.por\\KDZTRANS.DBF names security 3, which has no record; left out\r\n"
      "Transaction 3 of in\\workport.por\\KDZTRANS.DBF names security 9, which has no record; left out\r\n"
      "Transaction 4 of in\\workport.por\\KDZTRANS.DBF names portfolio 5, which has no record; left out\r\n"
      "Transaction 5 of in\\workport.por\\KDZTRANS.DBF names portfolio 40000, which has no record; left "
      "out\r\n"
      "Transaction 6 of in\\workport.por\\KDZTRANS.DBF names security -3, which has no record; left out\r\n");
  EXPECT_NE(imp.find("1 \"NEG\" \"Negative\"\r\n"), std::string::npos);
}

// A scratch file left by an earlier run that ended early answers for none of
// this run's numbers.
TEST_F(DbfReaderTest, StaleScratchFileIsNotUsed) {
  std::string stale(12 * kFfstorSlotSize, '\0');
  const std::string line = "1 \"STALE\" \"Stale\"";
  stale.replace(10 * kFfstorSlotSize, line.size(), line);
  stale[10 * kFfstorSlotSize + line.size() + 1] = 5;  // security 5, slot 0
  Write("_ffstor.age", stale);
  WriteTables({{"1", "S", "A", "A", "", "", "", 1}}, {{"1", "P", "", ""}},
              {{"1", "5", " 0", "", "", "", 1, 1, 0}});
  ASSERT_EQ(RunDbf(), kImportOk);
  EXPECT_EQ(Read("{pmcl}.imp").find("STALE"), std::string::npos);
  EXPECT_FALSE(Exists("_ffstor.age"));
}

TEST_F(DbfReaderTest, NoUsableSecurityIsResult7) {
  WriteTables({{"1", "S", "", "Blank", "", "", "", 1}, {"2", "S", "DEL", "Deleted", "", "", "", 1, true}},
              {{"1", "P", "", ""}}, {});
  EXPECT_EQ(RunDbf(), kImportNoSecurities);
  EXPECT_EQ(verify_calls_, 0);
  EXPECT_EQ(Read("import.log"), "");
  EXPECT_FALSE(Exists("{pmcl}.imp"));
  ExpectNoScratch();
}

TEST_F(DbfReaderTest, UnconfirmedVerifyIsResult5) {
  WriteSample();
  verify_result_ = -1;
  EXPECT_EQ(RunDbf(), kImportCancelled);
  EXPECT_FALSE(Exists("{pmcl}.imp"));
  EXPECT_TRUE(Exists("{pmcl}.esc"));
  ExpectNoScratch();
}

// Each missing table: its log line, result 1, and nothing of the run left
// behind (the records already written go with the import file).
TEST_F(DbfReaderTest, MissingTablesAreResult1) {
  for (const char* missing : {"KDZSEC.DBF", "KDZPORT.DBF", "KDZTRANS.DBF"}) {
    SCOPED_TRACE(missing);
    WriteSample();
    std::filesystem::remove(dir_.file(std::string("in/workport.por/") + missing));
    EXPECT_EQ(RunDbf(), kImportInputMissing);
    EXPECT_EQ(Read("import.log"), std::string("Import file in\\workport.por\\") + missing + " not found\r\n");
    EXPECT_FALSE(Exists("{pmcl}.imp"));
    ExpectNoScratch();
  }
}

// dbfimport builds its list anew: a QSEC2SI that quickenimport kept in the
// import directory is replaced and then removed.
TEST_F(DbfReaderTest, KeptQuickenListIsReplacedAndRemoved) {
  WriteSample();
  Write("in/QSEC2SI", std::string(92 * 4, 'q'));
  on_verify_ = [] { EXPECT_EQ(SecInfoCount(), 3); };
  ASSERT_EQ(RunDbf(), kImportOk);
  EXPECT_FALSE(Exists("in/QSEC2SI"));
}

// The list of a run lives under its draft name only, so that one a killed
// run leaves behind is never the QSEC2SI that quickenimport would take for
// its verified list.
TEST_F(DbfReaderTest, ListIsNeverUnderTheQuickenName) {
  WriteSample();
  bool seen = false;
  on_verify_ = [&] {
    seen = true;
    EXPECT_FALSE(Exists("in/QSEC2SI"));
    EXPECT_TRUE(Exists("in/QSEC2SI.TMP"));
    EXPECT_EQ(SecInfoCount(), 3);
  };
  Write("in/QSEC2SI.TMP", std::string(92 * 2, 'q'));  // left by a killed run
  ASSERT_EQ(RunDbf(), kImportOk);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(Exists("in/QSEC2SI"));
  EXPECT_FALSE(Exists("in/QSEC2SI.TMP"));
}

// A table whose fields do not give the record image the reader reads is
// refused with a log line before anything is built from it.
TEST_F(DbfReaderTest, TableOfAnotherLayoutIsResult1) {
  struct Case {
    const char* name;
    testdbf::Table table;
    const char* problem;
  };
  testdbf::Table swapped = dbffix::SecurityTable({{"1", "S", "A", "A", "", "", "", 1}});
  std::swap(swapped.fields[3], swapped.fields[4]);  // name before symbol
  testdbf::Table wide_flag = dbffix::PortfolioTable({{"1", "P", "", "D"}});
  wide_flag.fields[0].length = 8;  // the name moves to image byte 9
  testdbf::Table no_price = dbffix::TransactionTable({});
  no_price.fields[9].type = 'C';
  testdbf::Table too_long = dbffix::SecurityTable({});
  too_long.fields.push_back({"NOTES", 'C', 254});
  too_long.fields.push_back({"MORE", 'C', 100});
  Case cases[] = {
      {"KDZSEC.DBF", swapped, "no fitting field at record image byte 16"},
      {"KDZPORT.DBF", wide_flag, "no fitting field at record image byte 0"},
      {"KDZTRANS.DBF", no_price, "no fitting field at record image byte 90"},
      {"KDZSEC.DBF", too_long, "its record image needs 448 bytes, more than 400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    WriteSample();
    WriteTable(c.name, c.table);
    EXPECT_EQ(RunDbf(), kImportInputMissing);
    EXPECT_EQ(Read("import.log"), std::string("Import file in\\workport.por\\") + c.name +
                                      " does not have the fields of the import: " + c.problem + "\r\n");
    EXPECT_FALSE(Exists("{pmcl}.imp"));
    ExpectNoScratch();
  }
}

// A damaged table raises out of the pass; the program's end for it logs the
// exception and removes what the run made.
TEST_F(DbfReaderTest, LibraryErrorsLeaveThePassAndAreTidied) {
  struct Case {
    const char* name;
    XErrorCode code;
  };
  Case cases[] = {{"KDZSEC.DBF", kXNotDbase}, {"KDZPORT.DBF", kXShortRead}, {"KDZTRANS.DBF", kXBadField}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSample();
    if (c.code == kXNotDbase) {
      std::string bytes = Read("in/workport.por/KDZSEC.DBF");
      bytes[0] = 0x30;
      Write("in/workport.por/KDZSEC.DBF", bytes);
    } else if (c.code == kXShortRead) {
      testdbf::Table t = dbffix::PortfolioTable(dbffix::SamplePortfolios());
      t.record_count = 5;  // three records more than the file holds
      WriteTable(c.name, t);
    } else {
      testdbf::Table t = dbffix::TransactionTable(dbffix::SampleTransactions());
      t.fields[3].name = "SETTLED";
      WriteTable(c.name, t);
    }
    bool raised = false;
    try {
      RunDbf();
    } catch (const XException& e) {
      raised = true;
      EXPECT_EQ(e.code, c.code);
      EXPECT_TRUE(Exists("_ffstor.age"));
      DbfImportAbandon(&e);
    }
    EXPECT_TRUE(raised);
    EXPECT_FALSE(Exists("{pmcl}.imp"));
    EXPECT_FALSE(Exists("{pmcl}.esc"));
    ExpectNoScratch();
    EXPECT_EQ(Read("import.log").rfind("Error: ", 0), 0u) << Read("import.log");
  }
}

}  // namespace

// A portfolio or transaction table without a live record (none at all, or
// every one deleted) is imported as before, and one log line names it.
TEST_F(DbfReaderTest, TableWithoutRowsIsLoggedByName) {
  std::vector<dbffix::Portfolio> deleted_ports = dbffix::SamplePortfolios();
  for (auto& p : deleted_ports) p.deleted = true;
  std::vector<dbffix::Transaction> deleted_trans = dbffix::SampleTransactions();
  for (auto& tr : deleted_trans) tr.deleted = true;
  struct Case {
    const char* what;
    std::vector<dbffix::Portfolio> port;
    std::vector<dbffix::Transaction> trans;
    const char* named;
  } cases[] = {
      {"no portfolio", {}, dbffix::SampleTransactions(), "KDZPORT.DBF"},
      {"every portfolio deleted", deleted_ports, dbffix::SampleTransactions(), "KDZPORT.DBF"},
      {"no transaction", dbffix::SamplePortfolios(), {}, "KDZTRANS.DBF"},
      {"every transaction deleted", dbffix::SamplePortfolios(), deleted_trans, "KDZTRANS.DBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteTables(dbffix::SampleSecurities(), c.port, c.trans);
    EXPECT_EQ(RunDbf(), kImportOk);
    const std::string log = Read("import.log");
    const std::string line = std::string("Import file in\\workport.por\\") + c.named + " has no rows\r\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(" has no rows"), log.rfind(" has no rows")) << log;
  }
}

}  // namespace portimport
