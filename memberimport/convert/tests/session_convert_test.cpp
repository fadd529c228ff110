/*
 * Runs ConvertOldSession over whole session files and checks the order of its stages: load,
 * budget, balance sheet, plans, extraction of the embedded files. SessionConvertTest replaces the
 * budget with a callback and keeps the stored records in memory, so a test can make one stage fail
 * and see that later ones did not run while earlier results stay. SessionConvertDatabaseTest lets
 * the records go to a member database and reads them back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dblib/member/config_records.h"
#include "dblib/member/keyed_text.h"
#include "dblib/member/library_seams.h"
#include "dblib/pool/currents.h"
#include "dblib/pool/general_alloc.h"
#include "memberimport/convert/balance_sheet.h"
#include "memberimport/convert/plan_records.h"
#include "memberimport/convert/session_convert.h"
#include "memberimport/convert/tests/convert_test_support.h"
#include "memberimport/convert/tests/embedded_session.h"
#include "testsupport/member_db_test_support.h"

namespace memberimport {
namespace {

using convtest::EmbeddedSession;
using convtest::Pattern;
namespace fs = std::filesystem;

// The records of a small session: a budget item, a rate of the balance
// sheet, the growth rate and one plan of kind 9.
std::string SessionRecords() {
  memberimport_test::SessionFileBuilder b;
  b.F32(9, 1, 1200.0f).F32(7, 95, 7.5f).F32(1, 7, 4.0f);
  std::string count(2, '\0');
  count[0] = 1;
  b.Record(3, 2, count);
  return b.bytes;
}

// Counts the entries of /proc/self/fd to find a session file left open. The iterator's own
// descriptor is counted too, but in each call alike, so two counts can be compared.
int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class SessionConvertTest : public convtest::ConvertTest {
 protected:
  void SetUp() override {
    ConvertTest::SetUp();
    OpenPlanNames();
    fs::create_directories(scratch.file("imp/workport.por"));
    host.image = &image;
    host.setup_store = memory.store();
    // The callback notes (9,1) of the image it is handed, which shows that it ran and that the
    // session was loaded by then. It captures the fixture, so a test may set budget_result after
    // SetUp.
    host.convert_budget = [this](const OldSessionImage& im) {
      budget_calls.push_back(SessionF32(im, 9, 1));
      return budget_result;
    };
  }
  std::int16_t Convert(const std::string& session) {
    scratch.write("imp/old.qv", session);
    return ConvertOldSession("imp/", "old.qv", host);
  }
  std::vector<std::string> Extracted() const {
    return convtest::DirectoryListing(scratch.file("imp/workport.por"));
  }

  SessionConvertHost host;
  std::vector<float> budget_calls;
  std::int16_t budget_result = 0;
};

TEST_F(SessionConvertTest, ConvertsTheSessionAndExtractsItsTables) {
  const std::string sec = Pattern(1300, 5), port = Pattern(90, 6), trans = Pattern(2000, 7);
  const int fds = OpenDescriptors();
  EXPECT_EQ(Convert(EmbeddedSession({{"KDZSEC.DBF", sec}, {"KDZPORT.DBF", port}, {"KDZTRANS.DBF", trans}},
                                    SessionRecords())),
            0);
  EXPECT_EQ(OpenDescriptors(), fds);
  // The budget saw the loaded image first.
  EXPECT_EQ(budget_calls, std::vector<float>{1200.0f});
  // Balance sheet, then the plan and the index.
  ASSERT_EQ(memory.writes.size(), 6u + 4u + 1u);
  // The 6 balance sheet parts take places 0 to 5, the 4 plan records 6 to 9, and the index 10.
  EXPECT_EQ(std::get<0>(memory.writes[0]), kBalanceSheetKind);
  EXPECT_EQ(std::get<0>(memory.writes[6]), kPlanRecordKind);
  EXPECT_EQ(std::get<0>(memory.writes[10]), kPlanIndexKind);
  EXPECT_EQ(convtest::F32At(*memory.find(kBalanceSheetKind, "", 1), 32), convtest::Percent(7.5f));
  // The growth rate is converted in the loaded image itself, so the image no longer holds the
  // session's 4.0 after the run.
  EXPECT_EQ(SessionF32(image, 1, 7), convtest::Percent(4.0f));
  EXPECT_EQ(scratch.read("imp/workport.por/KDZSEC.DBF"), sec);
  EXPECT_EQ(scratch.read("imp/workport.por/KDZPORT.DBF"), port);
  EXPECT_EQ(scratch.read("imp/workport.por/KDZTRANS.DBF"), trans);
}

TEST_F(SessionConvertTest, MissingSessionFileGives1AndRunsNothing) {
  EXPECT_EQ(ConvertOldSession("imp/", "absent.qv", host), 1);
  EXPECT_TRUE(budget_calls.empty());
  EXPECT_TRUE(memory.writes.empty());
}

// The budget is the first conversion, so its failure leaves no write and no file; the descriptor
// count shows that the session is closed on this path too.
TEST_F(SessionConvertTest, FirstFailingConversionEndsTheRunWithItsResult) {
  budget_result = 9;
  const int fds = OpenDescriptors();
  EXPECT_EQ(Convert(EmbeddedSession({{"KDZSEC.DBF", "x"}}, SessionRecords())), 9);
  EXPECT_EQ(OpenDescriptors(), fds);
  EXPECT_TRUE(memory.writes.empty());
  EXPECT_TRUE(Extracted().empty());
}

TEST_F(SessionConvertTest, BalanceSheetWithoutMemoryStopsBeforeThePlans) {
  dblib::Chunk* pool = dblib::OpenCurrents();
  ASSERT_NE(pool, nullptr);
  dblib::library_settings().quiet_alloc = 1;
  // Takes all but 2000 of the space check_chunks reports, so that the balance sheet finds too
  // little and the run ends with 7. The budget ran before it and is counted.
  ASSERT_NE(dblib::alloc_chunk_units(pool, 1, static_cast<std::uint32_t>(dblib::check_chunks(pool)) - 2000),
            nullptr);
  ASSERT_NE(dblib::lock_chunk(pool, 1), nullptr);
  EXPECT_EQ(Convert(EmbeddedSession({{"KDZSEC.DBF", "x"}}, SessionRecords())), 7);
  EXPECT_EQ(budget_calls.size(), 1u);
  EXPECT_TRUE(memory.writes.empty());
  EXPECT_TRUE(Extracted().empty());
}

TEST_F(SessionConvertTest, AFailedBalanceSheetWriteGives6BeforeThePlansAndTheExtraction) {
  memory.fail_writes = true;
  EXPECT_EQ(Convert(EmbeddedSession({{"KDZSEC.DBF", "x"}}, SessionRecords())), kImportWriteFailed);
  // The failed attempt is noted in memory too: a count of 1 means that the first failure stopped
  // the other five parts.
  EXPECT_EQ(memory.writes.size(), 1u);
  EXPECT_TRUE(Extracted().empty());
  EXPECT_NE(debug.find("Balance sheet part 1 cannot be written"), std::string::npos) << debug;
}

TEST_F(SessionConvertTest, AFailedPlanWriteGives6BeforeTheExtraction) {
  memory.fail_when = [](int kind, int) { return kind == kPlanRecordKind; };
  EXPECT_EQ(Convert(EmbeddedSession({{"KDZSEC.DBF", "x"}}, SessionRecords())), kImportWriteFailed);
  // The balance sheet written before the failure is not taken back.
  EXPECT_NE(memory.find(kBalanceSheetKind, "", 27), nullptr);
  EXPECT_TRUE(Extracted().empty());
}

TEST_F(SessionConvertTest, APlainFileInWorkportsPlaceGives11AfterTheConversions) {
  fs::remove_all(scratch.file("imp/workport.por"));
  scratch.write("imp/workport.por", "");
  EXPECT_EQ(Convert(EmbeddedSession({{"KDZSEC.DBF", "x"}}, SessionRecords())), kImportExtractFailed);
  // The 6 + 4 + 1 records are stored: the target directory matters only once the conversions are
  // done.
  EXPECT_EQ(memory.writes.size(), 11u);
  EXPECT_NE(debug.find("is not a directory"), std::string::npos) << debug;
}

// 14 is a result after a full conversion, not a sign that nothing was stored.
TEST_F(SessionConvertTest, SessionWithoutEmbeddedFilesIsConvertedAndGives14) {
  EXPECT_EQ(Convert(SessionRecords()), 14);
  EXPECT_EQ(budget_calls.size(), 1u);
  EXPECT_NE(memory.find(kBalanceSheetKind, "", 27), nullptr);
  EXPECT_NE(memory.find(kPlanIndexKind, "", kPlanIndexPart), nullptr);
}

TEST_F(SessionConvertTest, SessionCutInsideAnEmbeddedFileGives3AfterTheConversions) {
  std::string session =
      EmbeddedSession({{"KDZSEC.DBF", "kept"}, {"KDZPORT.DBF", Pattern(600, 8)}}, SessionRecords());
  // KDZPORT.DBF stands last, so the cut leaves 500 of the 600 bytes its directory entry promises.
  // No partial file of it stays.
  session.resize(session.size() - 100);
  EXPECT_EQ(Convert(session), 3);
  EXPECT_EQ(Extracted(), std::vector<std::string>{"KDZSEC.DBF"});
  EXPECT_EQ(memory.writes.size(), 11u);
}

// The conversion against a member database: the balance sheet and the
// plans land in the configuration records of class 5150.
class SessionConvertDatabaseTest : public ext2test::Ext2Test {
 protected:
  void SetUp() override {
    Ext2Test::SetUp();
    dblib::install_library_seams(dblib::Profile::MemberImport);
    start(dblib::Profile::MemberImport);
    fs::create_directories(scratch.file("imp/workport.por"));
  }
  void TearDown() override {
    dblib::CloseCurrents();
    Ext2Test::TearDown();
  }
  OldSessionImage image;
};

TEST_F(SessionConvertDatabaseTest, BalanceSheetAndPlansAreStoredInTheMemberDatabase) {
  scratch.write("imp/old.qv", EmbeddedSession({{"KDZSEC.DBF", "sec"}}, SessionRecords()));
  // Only the image is set; setup_store and convert_budget keep their defaults, and the records
  // below are read back through dblib.
  SessionConvertHost host;
  host.image = &image;
  EXPECT_EQ(ConvertOldSession("imp/", "old.qv", host), 0);

  // Filled with 0xEE so that bytes the read leaves alone cannot pass for zeros.
  std::vector<std::uint8_t> part(492, 0xEE);
  ASSERT_EQ(dblib::ReadSetupRecord(kBalanceSheetKind, "", 1, part.data(), 492), 1);
  EXPECT_EQ(convtest::F32At(part, 32), convtest::Percent(7.5f));
  EXPECT_EQ(convtest::TextAt(part, 264, 22), "Savings");
  std::vector<std::uint8_t> last(482, 0xEE);
  ASSERT_EQ(dblib::ReadSetupRecord(kBalanceSheetKind, "", 27, last.data(), 482), 1);
  // 2554 - 2138 = 416 is the place within this part; the 22 bytes end at 438, inside the 482 read.
  EXPECT_EQ(convtest::TextAt(last, 2554 - 2138, 22), "Back Taxes Owed");

  std::vector<std::uint8_t> index(72, 0xEE);
  ASSERT_EQ(dblib::ReadSetupRecord(kPlanIndexKind, "", kPlanIndexPart, index.data(), 72), 1);
  EXPECT_EQ(convtest::I16At(index, 42), 1);
  EXPECT_EQ(convtest::I16At(index, 54), 1);
  std::vector<std::uint8_t> header(158, 0xEE);
  ASSERT_EQ(dblib::ReadSetupRecord(kPlanRecordKind, PlanName(0), 0, header.data(), 158), 1);
  EXPECT_EQ(convtest::I16At(header, 2), kPlanKind9);
  EXPECT_EQ(scratch.read("imp/workport.por/KDZSEC.DBF"), "sec");
}

}  // namespace
}  // namespace memberimport
