// memberimport killed at random moments while it converts an older
// session (budget, balance sheet, plans, embedded portfolio tables): the
// member's record-manager files open and read, each table extracted for
// dbfimport is absent or whole, and a second run leaves the member's
// database (budget, balance sheet, plans) as a run that was never killed
// leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "memberimport/convert/tests/convert_test_support.h"
#include "memberimport/convert/tests/embedded_session.h"
#include "memberimport/session/session_layout.h"
#include "memberimport/session/tests/session_file_builder.h"
#include "testsupport/dbf_fixture.h"
#include "testsupport/kill_harness.h"
#include "testsupport/sample_schema.h"
#include "testsupport/test_paths.h"

namespace {

std::string Bin(const char* name) { return testsupport::build_dir() + "/bin/" + name; }

// A session of a budget, rates of the balance sheet, a plan and the three
// portfolio tables.
std::string Session() {
  memberimport_test::SessionFileBuilder b;
  b.Text(15, 5, memberimport::kSessionNameSize, "Smith family")
      .Text(15, 6, memberimport::kSessionPasswordSize, "s3cret")
      .F32(9, 1, 1200.0f)
      .F32(9, 14, 120.0f)
      .F32(7, 90, 360.0f)
      .F32(7, 95, 7.5f)
      .F32(1, 7, 4.0f);
  std::string count(2, '\0');
  count[0] = 1;
  b.Record(3, 2, count);
  using namespace dbffix;
  return convtest::EmbeddedSession(
      {{"KDZSEC.DBF", testdbf::table_bytes(SecurityTable(SampleSecurities()))},
       {"KDZPORT.DBF", testdbf::table_bytes(PortfolioTable(SamplePortfolios()))},
       {"KDZTRANS.DBF", testdbf::table_bytes(TransactionTable(SampleTransactions()))}},
      b.bytes);
}

// Every record of the member database's files (db/), file by file.
std::string Database(const std::string& dir) {
  std::string out;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/db"))
    if (e.path().extension() == ".btr") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::vector<std::string> records;
    const std::string fault = killtest::read_records(dir + "/db/" + name, &records);
    out += name + ": " + std::to_string(records.size()) + " records " + fault + "\n";
    for (const std::string& r : records) out += r + "\n";
  }
  return out;
}

TEST(MemberImportKill, DatabaseOpensAndExtractedTablesAreAbsentOrWhole) {
  killtest::WorkDir work;
  const std::string session = Session();
  const std::string texts = convtest::KeyedTextFile({{155, 4, 8, "College Plan"},
                                                     {155, 4, 9, "Major Purchase"},
                                                     {155, 4, 12, "Retirement Savings Goal Plan"}});
  killtest::KillTest t;
  t.program.path = Bin("memberimport");
  // The schema built once, by a run of an unknown mode (which ends after
  // emptying the budget): the rounds kill the conversion.
  const std::string schema_dir = work.path() + "/schema";
  std::filesystem::create_directories(schema_dir + "/db");
  ASSERT_EQ(sampleschema::write_sample_schema(schema_dir + "/"), 0);
  std::ofstream(schema_dir + "/qv3.str", std::ios::binary) << texts;
  ASSERT_EQ(killtest::run({t.program.path, {"db/", "member", "imp/", "x", "x"}, {}}, schema_dir).exit_code,
            2);
  t.program.args = {"db/", "member", "imp/", "w", "x"};
  t.program.env = {"TESS_KEYS=keys.txt"};
  t.prepare = [&](const std::string& dir) {
    ASSERT_EQ(sampleschema::write_sample_schema(dir + "/"), 0);
    std::filesystem::copy_file(schema_dir + "/_Schema.btr", dir + "/_Schema.btr");
    std::filesystem::create_directories(dir + "/imp");
    std::filesystem::create_directories(dir + "/db");
    std::ofstream(dir + "/qv3.str", std::ios::binary) << texts;
    std::ofstream(dir + "/imp/smith.qv", std::ios::binary) << session;
    std::ofstream(dir + "/keys.txt") << "CTRL-ENTER \"s3cret\" CTRL-ENTER\n";
  };
  t.old_or_new = {"imp/smith.qv"};
  t.outputs = {{"imp/workport.por/KDZSEC.DBF", {}},
               {"imp/workport.por/KDZPORT.DBF", {}},
               {"imp/workport.por/KDZTRANS.DBF", {}}};
  std::string whole;
  t.same_as_whole = [&whole](const std::string& dir, const std::string& whole_dir) -> std::string {
    if (whole.empty()) whole = Database(whole_dir);
    return Database(dir) == whole ? "" : "the member database differs from a whole run's";
  };
  EXPECT_GT(killtest::run_kill_test(t, work.path()).rounds, 0);
}

}  // namespace
