#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dblib/flat/flat_file.h"
#include "dblib/member/library_seams.h"
#include "dblib/member/research_check.h"
#include "dblib/objects/class_files.h"
#include "dblib/pool/chunk.h"
#include "dblib/pool/currents.h"
#include "platform/dos/le_bytes.h"
#include "testsupport/objects_test_support.h"

namespace dblib {
namespace {

class ResearchCheckTest : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    objtest::ObjectsTest::SetUp();
    install_member_seams();
    ResetResearchCheck();
    // The mutual-fund classes are kept in flat files in their default subtype.
    AddFlatClass(3070, 0);
    AddFlatClass(3090, 0);
  }
  void TearDown() override {
    ResetResearchCheck();
    objtest::ObjectsTest::TearDown();
  }
  int notices() const {
    int n = 0;
    for (const std::string& b : boxes)
      if (b.rfind("5:* Notice *", 0) == 0) ++n;
    return n;
  }
};

TEST_F(ResearchCheckTest, MissingPartnerClassMakesTheDatabaseMissingOnceAndQuietlyAfter) {
  scratch.write("fund.dat", "x");  // 3090's "bond.dat" is missing
  EXPECT_EQ(CheckResearchDatabase(3070, -1), 0);
  EXPECT_EQ(ResearchDatabaseState(3070), 1);
  ASSERT_EQ(notices(), 1);
  EXPECT_EQ(boxes[0],
            "5:* Notice *\nThe Mutual Fund database\nhas been removed from the RESEARCH directory.");
  // Present now, but the run already knows the database as missing.
  scratch.write("bond.dat", "x");
  EXPECT_EQ(CheckResearchDatabase(3070, -1), 0);
  EXPECT_EQ(CheckResearchDatabase(3090, -1), 0);
  EXPECT_EQ(notices(), 1);
  EXPECT_EQ(DMMoreEqual(3070, 1, {""}), -1);
  EXPECT_EQ(notices(), 1);
}

TEST_F(ResearchCheckTest, EverySearchOfAResearchClassRunsTheCheck) {
  scratch.write("fund.dat", "x");  // 3090's "bond.dat" is missing
  // memberimport's searches ask first (the deltas build never does)
  EXPECT_EQ(DMFirst(3090, 1), -1);
  EXPECT_EQ(ResearchDatabaseState(3090), 0);
  set_profile(Profile::MemberImport);
  EXPECT_EQ(DMFirst(3090, 1), -1);
  set_profile(Profile::Deltas);
  EXPECT_EQ(ResearchDatabaseState(3090), 1);
  EXPECT_EQ(notices(), 1);
}

TEST_F(ResearchCheckTest, PresentDatabaseIsRememberedAsPresent) {
  scratch.write("fund.dat", "x");
  scratch.write("bond.dat", "x");
  EXPECT_EQ(CheckResearchDatabase(3070, -1), 1);
  EXPECT_EQ(ResearchDatabaseState(3090), 2);
  EXPECT_EQ(notices(), 0);
}

TEST_F(ResearchCheckTest, ExplicitSubtypeTestsOnlyThatClassAtEveryCall) {
  // Subtype 0 is not the default subtype "-1": the class alone, every time.
  EXPECT_EQ(CheckResearchDatabase(3070, 0), 0);
  scratch.write("fund.dat", "x");
  EXPECT_EQ(CheckResearchDatabase(3070, 0), 1);
  EXPECT_EQ(ResearchDatabaseState(3070), 0);
  EXPECT_EQ(notices(), 0);
}

TEST_F(ResearchCheckTest, RecordManagerClassesAndOtherClasses) {
  // CDMM: 3105 asks for itself and 3100, both record-manager files here.
  EXPECT_EQ(ClassFileExistsOf(3105, -1), 0);
  scratch.write("cdrate.btr", "x");
  EXPECT_EQ(ClassFileExistsOf(3105, -1), 1);
  EXPECT_EQ(CheckResearchDatabase(3105, -1), 0);  // bondrm.btr is missing
  EXPECT_EQ(notices(), 1);
  EXPECT_NE(boxes.back().find("The CDMM database"), std::string::npos);
  // A class of no research database is tested anew each time.
  EXPECT_FALSE(IsResearchClass(1400));
  EXPECT_EQ(ResearchDatabaseState(1400), -1);
  EXPECT_EQ(CheckResearchDatabase(5200, -1), 0);
  scratch.write("short.btr", "x");
  EXPECT_EQ(CheckResearchDatabase(5200, -1), 1);
}

// Budget-shaped records of class 1400: index 1400 is (type, key text, word,
// major, minor, word).
class MoreEqualTest : public objtest::ObjectsTest {
 protected:
  void add(int type, const char* major) {
    ObjectNumber n = DMNewObject(1400);
    ASSERT_GE(n, 0);
    fill(n, [&](std::uint8_t* p) {
      le::put_i16(p, static_cast<std::int16_t>(type));
      std::memcpy(p + 2, "         ", 9);
      std::memcpy(p + 14, major, std::strlen(major));
      std::memset(p + 44, ' ', 29);
    });
    ASSERT_EQ(DMWrite(n), n);
    DMRelease(n);
  }
  // type/major of a found object (released), "-" for none.
  std::string found(ObjectNumber n) {
    if (n < 0) return "-";
    std::string s = std::to_string(i16_at(n, 0)) + "/" + text_at(n, 14, 30);
    DMRelease(n);
    return s;
  }
  ObjectNumber at_or_after(int type, const char* major) {
    return DMMoreEqual(1400, 1400, {type, "         ", 0, major, "                             ", 0});
  }
};

TEST_F(MoreEqualTest, FirstRecordAtOrAfterTheKey) {
  add(40, "Food");
  add(40, "Housing");
  add(50, "Federal");
  struct Case {
    int type;
    const char* major;
    const char* expect;
  } cases[] = {
      {40, "Food", "40/Food"},       // equal
      {40, "Garden", "40/Housing"},  // between two keys: the larger
      {40, "Zoo", "50/Federal"},     // past the last of the type
      {10, "", "40/Food"},           // before everything
      {50, "Zzz", "-"},              // beyond the last key
  };
  for (const Case& c : cases) EXPECT_EQ(found(at_or_after(c.type, c.major)), c.expect) << c.type << c.major;
}

TEST_F(MoreEqualTest, IntoAGivenObject) {
  add(40, "Food");
  ObjectNumber into = DMNewObject(1400);
  ASSERT_GE(into, 0);
  EXPECT_EQ(DMMoreEqualObj(into, 1400, 1400, {0, "", 0, "", "", 0}), into);
  EXPECT_EQ(found(into), "40/Food");
}

TEST_F(ResearchCheckTest, CurrentsPoolIsMadeOnce) {
  set_profile(Profile::MemberImport);
  EXPECT_EQ(CloseCurrentsEx(), 0);
  EXPECT_EQ(OpenCurrentsEx(), 1);
  Chunk* first = currents_chunk();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(OpenCurrentsEx(), 1);
  EXPECT_EQ(currents_chunk(), first);
  EXPECT_EQ(chunk_name(first), "Currents");
  EXPECT_EQ(CloseCurrentsEx(), 1);
  EXPECT_EQ(currents_chunk(), nullptr);
  EXPECT_EQ(CloseCurrentsEx(), 0);
  set_profile(Profile::Deltas);
}

}  // namespace
}  // namespace dblib
