// memberimport killed at random moments while it converts an older
// session (budget, balance sheet, plans, embedded portfolio tables): the
// member's record-manager files open and read, each table extracted for
// dbfimport is absent or whole, and a second run leaves the member's
// budget and balance sheet as a run that was never killed leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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

// The records of the member database's files (db/) that a run makes
// anew: every record but the plans of the setup file (kind 1813 and the
// plan index 1830), which each run adds to under the index's next numbers.
using Database = std::map<std::string, std::vector<std::string>>;
Database ReadDatabase(const std::string& dir) {
  // The kind of a configuration record, behind the stored record's 4-byte
  // prefix and the 10-byte key text.
  constexpr std::size_t kKindAt = 4 + 10;
  const auto is_plan = [](const std::string& r) {
    const int kind = r.size() < kKindAt + 2 ? 0
                                            : static_cast<unsigned char>(r[kKindAt]) |
                                                  static_cast<unsigned char>(r[kKindAt + 1]) << 8;
    return kind == 1813 || kind == 1830;
  };
  Database out;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/db")) {
    if (e.path().extension() != ".btr") continue;
    const std::string name = e.path().filename().string();
    std::vector<std::string> records;
    const std::string fault = killtest::read_records(e.path().string(), &records);
    if (!fault.empty()) records.push_back("<" + fault + ">");
    if (name == "setup.btr")
      records.erase(std::remove_if(records.begin(), records.end(), is_plan), records.end());
    out[name] = records;
  }
  return out;
}

// Where two databases differ first, "" when they do not.
std::string FirstDifference(const Database& now, const Database& then) {
  for (const auto& [name, records] : then) {
    auto it = now.find(name);
    if (it == now.end()) return name + " is missing";
    for (std::size_t i = 0; i < std::max(records.size(), it->second.size()); ++i) {
      if (i >= it->second.size()) return name + " lacks record " + std::to_string(i);
      if (i >= records.size()) return name + " has a record " + std::to_string(i) + " more";
      if (records[i] != it->second[i]) {
        std::string where;
        for (std::size_t k = 0; k < std::min(records[i].size(), it->second[i].size()) && where.size() < 200;
             ++k)
          if (records[i][k] != it->second[i][k])
            where += " " + std::to_string(k) + ":" +
                     std::to_string(static_cast<unsigned char>(it->second[i][k])) + "/" +
                     std::to_string(static_cast<unsigned char>(records[i][k]));
        return name + " differs in record " + std::to_string(i) + " at (offset:now/whole)" + where;
      }
    }
  }
  for (const auto& entry : now)
    if (!then.count(entry.first)) return entry.first + " is one file more";
  return "";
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
  Database whole;
  t.same_as_whole = [&whole](const std::string& dir, const std::string& whole_dir) -> std::string {
    if (whole.empty()) whole = ReadDatabase(whole_dir);
    const std::string difference = FirstDifference(ReadDatabase(dir), whole);
    return difference.empty() ? "" : "the member database differs from a whole run's: " + difference;
  };
  t.rounds = 20;
  EXPECT_GT(killtest::run_kill_test(t, work.path()).rounds, 0);
}

}  // namespace
