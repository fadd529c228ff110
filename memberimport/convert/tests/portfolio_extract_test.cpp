/*
 * Checks ExtractPortfolioFiles against session files built in memory. A test builds the bytes with
 * EmbeddedSession, runs them through Extract, then compares the result code, the files in the
 * target directory and the text in debug. The image outlives a single Extract call, so a test that
 * must not see an earlier load resets it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "memberimport/convert/portfolio_extract.h"
#include "memberimport/convert/tests/convert_test_support.h"
#include "memberimport/convert/tests/embedded_session.h"
#include "memberimport/session/import_result.h"
#include "memberimport/session/session_records.h"
#include "platform/dos/dos_file.h"

namespace memberimport {
namespace {

using convtest::EmbeddedFile;
using convtest::EmbeddedSession;
using convtest::Pattern;
namespace fs = std::filesystem;

class PortfolioExtractTest : public convtest::ConvertTest {
 protected:
  // The extraction does not make its target directory but fails without one, so it is made here
  // for each test.
  void SetUp() override {
    ConvertTest::SetUp();
    fs::create_directories(scratch.file("imp/workport.por"));
  }
  // The session is written through scratch but opened by relative path, so both must lead to the
  // same directory. Afterwards debug holds only what the extraction logged, which lets tests
  // compare it whole.
  std::int16_t Extract(const std::string& session) {
    scratch.write("imp/s.qv", session);
    dos::Handle h = -1;
    EXPECT_EQ(dos::open("imp/s.qv", dos::Access::Read, &h), dos::kOk);
    LoadOldSession(h, image);
    debug.clear();  // the loader also reads the files' bytes as records
    const std::int16_t r = ExtractPortfolioFiles(h, image, "imp\\workport.por");
    dos::close(h);
    return r;
  }
  bool Exists(const std::string& name) const { return fs::exists(scratch.file("imp/workport.por/" + name)); }
  std::string Read(const std::string& name) const { return scratch.read("imp/workport.por/" + name); }
  std::vector<std::string> Listing() const {
    return convtest::DirectoryListing(scratch.file("imp/workport.por"));
  }
};

// The files' bytes stand back to back: the second starts 1300 bytes after the first, the last 1812
// after it. The empty third entry shows that a gap does not end the directory.
TEST_F(PortfolioExtractTest, EachEntryIsCopiedExactlyUnderItsName) {
  const std::string sec = Pattern(1300, 1), port = Pattern(512, 2), trans = Pattern(1, 3);
  EXPECT_EQ(Extract(EmbeddedSession(
                {{"KDZSEC.DBF", sec}, {"KDZPORT.DBF", port}, {"", "", 0, 0}, {"KDZTRANS.DBF", trans}})),
            0);
  EXPECT_EQ(Read("KDZSEC.DBF"), sec);
  EXPECT_EQ(Read("KDZPORT.DBF"), port);
  EXPECT_EQ(Read("KDZTRANS.DBF"), trans);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"KDZPORT.DBF", "KDZSEC.DBF", "KDZTRANS.DBF"}));
}

TEST_F(PortfolioExtractTest, NoEntryHoldingAFileGives14) {
  EXPECT_EQ(Extract(EmbeddedSession({{"KDZSEC.DBF", "", 400, 0}})), 14);
  EXPECT_TRUE(Listing().empty());
  // A session without (15,1) at all.
  EXPECT_EQ(Extract(memberimport_test::SessionFileBuilder().F32(9, 1, 5.0f).bytes), 14);
}

TEST_F(PortfolioExtractTest, LaterEntryOfTheSameNameReplacesTheFirstAndCaseDoesNotMatter) {
  // The second text is shorter, 6 bytes against 13, so leftovers of the first would show in the
  // file.
  EXPECT_EQ(Extract(EmbeddedSession({{"KDZSEC.DBF", "first version"}, {"kdzsec.dbf", "second"}})), 0);
  EXPECT_EQ(Listing(), std::vector<std::string>{"KDZSEC.DBF"});
  EXPECT_EQ(Read("KDZSEC.DBF"), "second");
}

// Unlike size 0, a negative size counts as a file. Nothing is read for it, so the offset of -1 is
// no read error either.
TEST_F(PortfolioExtractTest, NegativeSizeMakesAnEmptyFileAndCountsAsAFile) {
  EXPECT_EQ(Extract(EmbeddedSession({{"KDZSEC.DBF", "", -1, -20}})), 0);
  ASSERT_TRUE(Exists("KDZSEC.DBF"));
  EXPECT_EQ(Read("KDZSEC.DBF"), "");
}

TEST_F(PortfolioExtractTest, NamesThatAreNoPlainFileNamesAreRefused) {
  const std::vector<std::string> refused = {
      "..\\OUT.DBF", "../OUT.DBF",      "SUB\\X.DBF",    "C:OUT.DBF", "..",
      ".",           "TOOLONGNAME.DBF", "A.DBFX",        "A*.DBF",    "A.B.C",
      "A B.DBF",     "\x01.DBF",        "12345678901234"};
  for (const std::string& name : refused) EXPECT_FALSE(IsPlainDosFileName(name)) << name;
  for (const char* name : {"KDZSEC.DBF", "A", "A.B", "12345678.123", "~$#!.@@@", "NAME-1_2"})
    EXPECT_TRUE(IsPlainDosFileName(name)) << name;

  std::vector<EmbeddedFile> files;
  // Only the first 12 names go into the session. EmbeddedSession drops entries beyond
  // em::kEntryCount, so the good file, the thirteenth, must still fit or the listing would come
  // out empty.
  for (std::size_t i = 0; i < 12; ++i) files.push_back({refused[i], "evil"});
  files.push_back({"KDZSEC.DBF", "good"});
  EXPECT_EQ(Extract(EmbeddedSession(files)), 0);
  EXPECT_EQ(Listing(), std::vector<std::string>{"KDZSEC.DBF"});
  EXPECT_FALSE(fs::exists(scratch.file("imp/OUT.DBF")));
  EXPECT_FALSE(fs::exists(scratch.file("OUT.DBF")));
  EXPECT_NE(debug.find("Embedded file 1 refused: not a plain file name"), std::string::npos);
}

TEST_F(PortfolioExtractTest, AFileThatCannotBeCreatedIsSkippedQuietly) {
  fs::create_directories(scratch.file("imp/workport.por/KDZSEC.DBF"));  // a directory of that name
  EXPECT_EQ(Extract(EmbeddedSession({{"KDZSEC.DBF", "abc"}, {"KDZPORT.DBF", "def"}})), 0);
  EXPECT_EQ(Read("KDZPORT.DBF"), "def");
  EXPECT_EQ(debug, "");
}

TEST_F(PortfolioExtractTest, ATargetThatIsNoDirectoryGives11) {
  const std::string session = EmbeddedSession({{"KDZSEC.DBF", "abc"}});
  // A plain file in the directory's place, then no directory at all.
  fs::remove_all(scratch.file("imp/workport.por"));
  scratch.write("imp/workport.por", "user data");
  EXPECT_EQ(Extract(session), kImportExtractFailed);
  EXPECT_EQ(scratch.read("imp/workport.por"), "user data");
  EXPECT_EQ(debug, "Portfolio files cannot be written: imp\\workport.por is not a directory\n");
  fs::remove(scratch.file("imp/workport.por"));
  EXPECT_EQ(Extract(session), kImportExtractFailed);
  // Without an embedded file there is nothing to write: 14 as ever.
  image = {};
  // The target is still missing here, so 14 wins over 11; the fresh image carries no directory
  // over from the loads above.
  EXPECT_EQ(Extract(memberimport_test::SessionFileBuilder().F32(9, 1, 5.0f).bytes), kImportNoEmbedded);
}

TEST_F(PortfolioExtractTest, BytesOutsideTheSessionFileAreAReadErrorAndLeaveNoPartialFile) {
  struct Case {
    std::int32_t offset, size;
  };
  // In turn: before the file's start, past its end, a start inside with a size that runs past the
  // end, and an offset plus size too large for a signed 32-bit sum.
  const Case cases[] = {{-5, 10}, {1000000, 10}, {0, 1000000}, {2147483647, 2147483647}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    // KDZSEC.DBF of the case before would otherwise satisfy the listing without being written
    // again.
    fs::remove_all(scratch.file("imp/workport.por"));
    fs::create_directories(scratch.file("imp/workport.por"));
    image = {};
    EXPECT_EQ(Extract(EmbeddedSession({{"KDZSEC.DBF", "kept"}, {"KDZPORT.DBF", "x", c.offset, c.size}})), 3);
    EXPECT_EQ(Listing(), std::vector<std::string>{"KDZSEC.DBF"});
  }
  EXPECT_NE(debug.find("Session file ends inside embedded file KDZPORT.DBF"), std::string::npos);
}

TEST_F(PortfolioExtractTest, DiskFullRemovesThePartialFileAndGives11) {
  // The table is written under its work name first.
  std::error_code ec;
  // /dev/full can be opened but fails each write with no space left. The link sits under the work
  // name, so KDZPORT.DBF fails when KDZSEC.DBF is already done; the listing shows that the link is
  // removed and KDZTRANS.DBF is not extracted.
  fs::create_symlink("/dev/full", scratch.file("imp/workport.por/KDZPORT.DBF.TMP"), ec);
  ASSERT_FALSE(ec) << "cannot link to /dev/full: " << ec.message();
  EXPECT_EQ(Extract(EmbeddedSession(
                {{"KDZSEC.DBF", "kept"}, {"KDZPORT.DBF", Pattern(700, 4)}, {"KDZTRANS.DBF", "t"}})),
            11);
  EXPECT_EQ(Listing(), std::vector<std::string>{"KDZSEC.DBF"});
  EXPECT_EQ(debug, "Not enough space to open portfolio files");
}

}  // namespace
}  // namespace memberimport
