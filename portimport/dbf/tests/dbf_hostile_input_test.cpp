// Hostile tables for the dBASE reader: numbers and dates at and past their
// edges, texts that are not numbers, tables that claim more than they hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbase/table/exceptions.h"
#include "portimport/dbf/dbf_reader.h"
#include "portimport/framework/tests/import_fixture.h"
#include "testsupport/dbf_fixture.h"

namespace portimport {

// The dBASE table library that the reader is built on.
using namespace dbase;

namespace {

class DbfHostileInputTest : public ImportTest {
 protected:
  void WriteTable(const std::string& name, const testdbf::Table& t) {
    Write("in/workport.por/" + name, testdbf::table_bytes(t));
  }
  // Runs the pass; a raise is tidied as the program's end tidies it.
  int RunDbf(bool* raised = nullptr) {
    try {
      return Run(ImportDbfFiles);
    } catch (const XException& e) {
      if (raised) *raised = true;
      DbfImportAbandon(&e);
      return -1;
    }
  }
};

// A number field that holds a text past the range of a double ("1e999")
// is read as an infinity; the import file must not carry "inf" or "nan"
// where the product expects a number, nor does the price form convert it.
TEST_F(DbfHostileInputTest, NumbersPastTheRangeOfADouble) {
  testdbf::Table sec = dbffix::SecurityTable({{"1", "S", "XYZ", "Example", "", "", "", 0},
                                              {"2", "B", "BND", "Bond", "", "", "", 0},
                                              {"3", "S", "OK", "Fine", "", "", "", 1.5}});
  sec.records[0].values[8] = "       1e999";
  sec.records[1].values[8] = "      -1e999";
  WriteTable("KDZSEC.DBF", sec);
  WriteTable("KDZPORT.DBF", dbffix::PortfolioTable({{"1", "P", "", ""}}));
  testdbf::Table trans = dbffix::TransactionTable({{"1", "3", " 0", "", "", "", 0, 0, 0},
                                                   {"1", "3", "B2", "", "", "", 0, 0, 0},
                                                   {"1", "3", " 0", "Kept", "", "", 2, 1.5, 0}});
  trans.records[0].values[9] = "       1e999";  // price of a stock, no shares
  trans.records[1].values[8] = "      -1e999";  // shares of a bond
  trans.records[1].values[10] = "     1e999";   // and its commission
  WriteTable("KDZTRANS.DBF", trans);
  ASSERT_EQ(RunDbf(), kImportOk);
  const std::string imp = Read("{pmcl}.imp");
  EXPECT_EQ(imp.find("inf"), std::string::npos) << imp;
  EXPECT_EQ(imp.find("nan"), std::string::npos) << imp;
  // what is out of range is left out and said so; the rest is imported
  EXPECT_EQ(Read("import.log"),
            "Security XYZ of in\\workport.por\\KDZSEC.DBF has a price out of range; left out\r\n"
            "Security BND of in\\workport.por\\KDZSEC.DBF has a price out of range; left out\r\n"
            "Transaction 1 of in\\workport.por\\KDZTRANS.DBF has a number out of range; left out\r\n"
            "Transaction 2 of in\\workport.por\\KDZTRANS.DBF has a number out of range; left out\r\n");
  EXPECT_NE(imp.find("1 \"OK\" \"Fine\""), std::string::npos) << imp;
  EXPECT_NE(imp.find("\"Kept\"\r\n2 1.128\r\n0 0 0 0 0 0 3 3\r\n"), std::string::npos) << imp;
}

// Dates and key numbers at every edge read without fault.
TEST_F(DbfHostileInputTest, DatesAndKeysAtTheEdges) {
  const char* dates[] = {"99999999", "00000000", "00010101",
                         "    1231", "1994-1-1", "19941399",
                         "1994  1 ", "-9999999", "\x01\x02\x03\x04\x05\x06\x07\x08",
                         "+1994+1+"};
  const char* numbers[] = {"-32768", "32767", "32768", "99999999999", "-", "+", "", "65535", "0"};
  std::vector<dbffix::Security> secs;
  std::vector<dbffix::Transaction> trans;
  int i = 0;
  for (const char* d : dates) {
    for (const char* n : numbers) {
      secs.push_back({n, "S", "S" + std::to_string(i), "Name", "", "", d, 1.5});
      trans.push_back({"1", n, " 0", "", d, d, 1, 1, 0});
      ++i;
    }
  }
  WriteTable("KDZSEC.DBF", dbffix::SecurityTable(secs));
  WriteTable("KDZPORT.DBF", dbffix::PortfolioTable({{"1", "P", "", ""}, {"-1", "Q", "", ""}}));
  WriteTable("KDZTRANS.DBF", dbffix::TransactionTable(trans));
  ASSERT_EQ(RunDbf(), kImportOk);
  const std::string imp = Read("{pmcl}.imp");
  EXPECT_NE(imp.find(".START 18\r\n"), std::string::npos);
}

// Tables that claim more than the file holds, or nothing at all.
TEST_F(DbfHostileInputTest, TablesThatClaimMoreThanTheyHold) {
  struct Case {
    const char* what;
    std::string bytes;
    int result;  // -1: the library raises
  };
  const std::string sample = testdbf::table_bytes(dbffix::SecurityTable(dbffix::SampleSecurities()));
  testdbf::Table many = dbffix::SecurityTable(dbffix::SampleSecurities());
  many.record_count = 0x7FFFFFFE;
  testdbf::Table none = dbffix::SecurityTable({});
  Case cases[] = {
      {"empty file", "", -1},
      {"header cut short", sample.substr(0, 40), -1},
      {"descriptors cut short", sample.substr(0, 100), -1},
      {"records cut short", sample.substr(0, sample.size() - 40), -1},
      {"a huge record count", testdbf::table_bytes(many), -1},
      {"no records", testdbf::table_bytes(none), kImportNoSecurities},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("in/workport.por/KDZSEC.DBF", c.bytes);
    WriteTable("KDZPORT.DBF", dbffix::PortfolioTable(dbffix::SamplePortfolios()));
    WriteTable("KDZTRANS.DBF", dbffix::TransactionTable(dbffix::SampleTransactions()));
    bool raised = false;
    int rc = RunDbf(&raised);
    EXPECT_EQ(raised ? -1 : rc, c.result);
    EXPECT_FALSE(Exists("{pmcl}.imp"));
    EXPECT_FALSE(Exists("_ffstor.age"));
    EXPECT_FALSE(Exists("in/QSEC2SI"));
  }
}

}  // namespace

}  // namespace portimport
