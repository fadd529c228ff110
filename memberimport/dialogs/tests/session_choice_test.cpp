// The session choice over session files written by the tests, answered by
// key scripts; and the forward record search it reads them with.
#include "memberimport/dialogs/session_choice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/mouse.h"
#include "memberimport/dialogs/screen_setup.h"
#include "memberimport/dialogs/session_dialogs.h"
#include "memberimport/session/tests/session_file_builder.h"
#include "platform/screen/keyboard.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/screen_fixture.h"
#include "testsupport/test_paths.h"

namespace {

using namespace memberimport;
using memberimport_test::SessionFileBuilder;

SessionFileBuilder Session(const std::string& name, const std::string& password) {
  SessionFileBuilder b;
  b.Filled(9, 1, 4, 'x').Text(15, 5, kSessionNameSize, name).Filled(14, 1, 30, 'e');
  b.Text(15, 6, kSessionPasswordSize, password);
  return b;
}

class MiSessionChoiceTest : public dialogs_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    InitScreenAndMouse();
    host_.image = &image_;
    host_.write_log = [this](const std::string& text) { log_ += text; };
    dir_prefix_ = dir_.path() + "/";
  }
  void Put(const std::string& name, const SessionFileBuilder& b) { dir_.write(name, b.bytes); }
  int Choose(const std::string& keys) {
    Script(keys);
    const int r = ChooseOldSession(dir_prefix_, &chosen_, host_);
    EXPECT_TRUE(screen::key_script_used_up()) << keys;
    return r;
  }
  bool Workport() const { return std::filesystem::is_directory(dir_.file("workport.por")); }

  testsupport::ScratchDir dir_;
  std::string dir_prefix_;
  OldSessionImage image_;
  SessionChoiceHost host_;
  std::string chosen_ = "stale";
  std::string log_;
};

TEST_F(MiSessionChoiceTest, NoSessionFileGivesTwelve) {
  dir_.write("notes.txt", "x");
  EXPECT_EQ(Choose(""), 12);
  EXPECT_EQ(chosen_, "");
  EXPECT_EQ(log_, "");
  EXPECT_FALSE(Workport());
  // the reading message stays on the screen
  EXPECT_EQ(Text(36, 7, 7), "Message");
  EXPECT_EQ(Text(20, 9, 40), "Reading Tessaloranthe 1.12 files ...    ");
}

TEST_F(MiSessionChoiceTest, RightPasswordChoosesTheFileAndMakesWorkport) {
  Put("ALPHA.QV", Session("Alpha session", "secret"));
  Put("BETA.QV", Session("Beta session", "pw"));
  EXPECT_EQ(Choose("DOWN CTRL-ENTER \"pw\" CTRL-ENTER"), 0);
  EXPECT_EQ(chosen_, "BETA.QV");
  EXPECT_TRUE(Workport());
  EXPECT_EQ(log_,
            "Files Found ALPHA.QV\nSession Alpha session\nFiles Found BETA.QV\nSession Beta session\n"
            "QV File found BETA.QV\n");
  // no copy of a stored password stays in the image
  const SessionField pw = OldSessionLayout(image_, 15, 6);
  for (int i = 0; i < pw.size; ++i) EXPECT_EQ(pw.data[i], 0);
  EXPECT_EQ(SessionText(image_, 15, 5, kSessionNameSize), "Beta session");
}

TEST_F(MiSessionChoiceTest, WrongPasswordShowsTheMessageAndTheLetterStartsTheNextEntry) {
  Put("A.QV", Session("Alpha", "secret"));
  // After the wrong entry the message waits; the script's next key, 's',
  // dismisses it and is the first letter of the next entry.
  EXPECT_EQ(Choose("CTRL-ENTER \"wrong\" CTRL-ENTER \"secret\" CTRL-ENTER"), 0);
  EXPECT_EQ(chosen_, "A.QV");
}

TEST_F(MiSessionChoiceTest, EscapeThatDismissesTheMessageCancelsTheNextDialog) {
  Put("A.QV", Session("Alpha", "secret"));
  // Escape dismisses the message and stays waiting: the next password
  // dialog takes it as Cancel at once.
  EXPECT_EQ(Choose("CTRL-ENTER \"bad\" CTRL-ENTER ESC"), 13);
  EXPECT_EQ(chosen_, "A.QV");
  EXPECT_EQ(log_.substr(log_.size() - 19), "QV File found A.QV\n");
  EXPECT_FALSE(Workport());
}

TEST_F(MiSessionChoiceTest, PasswordComparisonIsExact) {
  struct Case {
    const char* stored;
    const char* keys;
    int result;
  } cases[] = {
      {"secret", "\"SECRET\" CTRL-ENTER ESC", 13},
      {"secret", "\"secre\" CTRL-ENTER ESC", 13},
      {"secret", "\"secret \" CTRL-ENTER ESC", 13},
      {"secret", "\"secret\" CTRL-ENTER", 0},
      {"", "CTRL-ENTER", 0},
      {"", "\"x\" CTRL-ENTER ESC", 13},
      {"12345678", "\"12345678\" CTRL-ENTER", 0},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_.file("workport.por"));
    Put("A.QV", Session("Alpha", c.stored));
    EXPECT_EQ(Choose(std::string("CTRL-ENTER ") + c.keys), c.result) << c.stored << " / " << c.keys;
  }
}

TEST_F(MiSessionChoiceTest, CheckPasswordClearsTheTypedText) {
  char typed[kPasswordMaxLength + 1] = "abc";
  EXPECT_TRUE(CheckPassword(typed, sizeof typed, "abc"));
  for (char c : typed) EXPECT_EQ(c, '\0');
  std::strcpy(typed, "Abc");
  EXPECT_FALSE(CheckPassword(typed, sizeof typed, "abc"));
  for (char c : typed) EXPECT_EQ(c, '\0');
}

TEST_F(MiSessionChoiceTest, CancelInTheListGivesThirteen) {
  Put("A.QV", Session("Alpha", "secret"));
  EXPECT_EQ(Choose("ESC"), 13);
  EXPECT_EQ(chosen_, "");
  EXPECT_EQ(log_, "Files Found A.QV\nSession Alpha\nQV File found \n");
  EXPECT_FALSE(Workport());
}

TEST_F(MiSessionChoiceTest, APressThatDismissesTheMessageIsFollowedToItsRelease) {
  // The button is held down and moved before it is let go; the next dialog
  // must find it up, or it would take the held button as a click.
  Script("PRESS 25 14 MOVE 25 14 RELEASE \"x\"");
  ShowIncorrectPassword();
  EXPECT_EQ(dialogs::MouseLeftDown(), 0);
  EXPECT_TRUE(kbd::key_waiting());
  EXPECT_EQ(kbd::read_char(), 'x');
}

TEST_F(MiSessionChoiceTest, AKeyDismissesTheMessageAndStaysWaiting) {
  Script("\"k\"");
  ShowIncorrectPassword();
  EXPECT_TRUE(kbd::key_waiting());
  EXPECT_EQ(kbd::read_char(), 'k');
}

TEST_F(MiSessionChoiceTest, OnlyTheFirstTwentyFilesAreListed) {
  for (int i = 0; i < 25; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%02d.QV", i);
    Put(name, Session(std::string("Session ") + name, "pw"));
  }
  EXPECT_EQ(Choose("END CTRL-ENTER \"pw\" CTRL-ENTER"), 0);
  EXPECT_EQ(chosen_, "S19.QV");
  EXPECT_NE(log_.find("Files Found S19.QV\n"), std::string::npos);
  EXPECT_EQ(log_.find("Files Found S20.QV"), std::string::npos);
  // the list scrolled to its end
  EXPECT_EQ(Text(20, 18, 17), "Session S19.QV   ");
}

TEST_F(MiSessionChoiceTest, SessionsWithoutNameOrPasswordRecords) {
  // no (15,5): an empty name; (15,6) before (15,5): the password is still
  // found (searched again from the start), so an empty entry is refused and
  // the right one taken; a name of 80 bytes without NUL: 79 characters.
  Put("A.QV", SessionFileBuilder().Text(15, 6, 9, "pw"));
  Put("B.QV", SessionFileBuilder().Text(15, 6, 9, "pw").Text(15, 5, 80, "Beta"));
  Put("C.QV", SessionFileBuilder().Filled(15, 5, 80, 'c').Text(15, 6, 9, "pw"));
  Put("LONGSESSIONNAME.QV", Session("Long", "pw"));  // no DOS name: not listed
  Put("D.qv", SessionFileBuilder().Filled(15, 5, 10, 'd').Text(15, 6, 9, "dd"));
  EXPECT_EQ(Choose("DOWN CTRL-ENTER CTRL-ENTER \"pw\" CTRL-ENTER"), 0);
  EXPECT_EQ(chosen_, "B.QV");
  EXPECT_EQ(log_, "Files Found A.QV\nSession \nFiles Found B.QV\nSession Beta\nFiles Found C.QV\nSession " +
                      std::string(79, 'c') + "\nFiles Found D.qv\nSession \nQV File found B.QV\n");
}

TEST_F(MiSessionChoiceTest, ANameRecordOfAnotherSizeLeavesTheFileInStep) {
  // D.qv's name record has 10 bytes: no name, but the password after it is
  // still found.
  Put("D.QV", SessionFileBuilder().Filled(15, 5, 10, 'd').Text(15, 6, 9, "dd"));
  EXPECT_EQ(Choose("CTRL-ENTER \"dd\" CTRL-ENTER"), 0);
  EXPECT_EQ(log_, "Files Found D.QV\nSession \nQV File found D.QV\n");
}

TEST_F(MiSessionChoiceTest, ExistingWorkportIsKept) {
  Put("A.QV", Session("Alpha", ""));
  dir_.write("workport.por", "a file");
  EXPECT_EQ(Choose("CTRL-ENTER CTRL-ENTER"), 0);
  EXPECT_EQ(dir_.read("workport.por"), "a file");
  std::filesystem::remove(dir_.file("workport.por"));
  std::filesystem::create_directory(dir_.file("workport.por"));
  dir_.write("workport.por/KDZSEC.DBF", "kept");
  EXPECT_EQ(Choose("CTRL-ENTER CTRL-ENTER"), 0);
  EXPECT_EQ(dir_.read("workport.por/KDZSEC.DBF"), "kept");
}

TEST_F(MiSessionChoiceTest, WorkportThatCannotBeMadeGivesTwo) {
  Put("A.QV", Session("Alpha", ""));
  // a link to nowhere: no such file, and no directory can be made there
  std::filesystem::create_symlink(dir_.file("missing/place"), dir_.file("workport.por"));
  EXPECT_EQ(Choose("CTRL-ENTER CTRL-ENTER"), 2);
  EXPECT_EQ(chosen_, "A.QV");
}

TEST_F(MiSessionChoiceTest, WithoutInputTheChoiceEndsInsteadOfWaiting) {
  Put("A.QV", Session("Alpha", "secret"));
  Script("CTRL-ENTER \"bad\" CTRL-ENTER");
  // the message's wait finds no further input
  EXPECT_THROW(ChooseOldSession(dir_prefix_, &chosen_, host_), dialogs_test::InputExhausted);
  // "Incorrect Password" on top: width 30 at x 25, y 7, height 5
  EXPECT_EQ(Text(36, 7, 7), "Message");
  EXPECT_EQ(Text(29, 9, 22), "Incorrect Password    ");
  EXPECT_EQ(Attr(29, 9), 0xF8);
  EXPECT_EQ(Attr(25, 11), 0x3F);
  EXPECT_EQ(Attr(55, 9), 0x08);  // shadow
  std::string error;
  EXPECT_TRUE(screen::write_png(testsupport::picture_dir("memberimport") + "/incorrect-password.png", &error))
      << error;
}

class MiFindRecordTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (file_ >= 0) dos::close(file_);
  }
  void Open(const SessionFileBuilder& b) {
    dir_.write("F.QV", b.bytes);
    ASSERT_EQ(dos::open(dir_.file("F.QV"), dos::Access::Read, &file_), dos::kOk);
  }
  testsupport::ScratchDir dir_;
  dos::Handle file_ = -1;
  OldSessionImage image_;
};

TEST_F(MiFindRecordTest, SearchesForwardAndCopiesText) {
  Open(SessionFileBuilder()
           .Text(15, 6, 9, "early")
           .Filled(1, 2, 80, 'z')
           .Text(15, 5, 80, "Name")
           .Text(15, 6, 9, "late"));
  char name[80] = "unchanged";
  char pw[9] = "none";
  EXPECT_EQ(FindSessionRecord(file_, image_, 15, 5, name, sizeof name), 1);
  EXPECT_STREQ(name, "Name");
  EXPECT_EQ(FindSessionRecord(file_, image_, 15, 6, pw, sizeof pw), 1);
  EXPECT_STREQ(pw, "late");
  // nothing further: the destination stays as it was
  EXPECT_EQ(FindSessionRecord(file_, image_, 15, 6, pw, sizeof pw), 0);
  EXPECT_STREQ(pw, "late");
  // the records that were skipped were not loaded
  EXPECT_EQ(SessionText(image_, 1, 2, 80), "");
}

TEST_F(MiFindRecordTest, CopyIsLimitedByTheDestination) {
  Open(SessionFileBuilder().Filled(15, 6, 9, 'p'));
  char pw[4] = "xyz";
  EXPECT_EQ(FindSessionRecord(file_, image_, 15, 6, pw, sizeof pw), 1);
  EXPECT_STREQ(pw, "ppp");
}

TEST_F(MiFindRecordTest, PairWithoutAFieldAndTruncatedFiles) {
  Open(SessionFileBuilder().Text(15, 5, 80, "Name").Header(15, 6, 9, "pa"));
  char dest[9] = "keep";
  EXPECT_EQ(FindSessionRecord(file_, image_, 14, 1, dest, sizeof dest), 0);
  EXPECT_EQ(FindSessionRecord(file_, image_, 15, 6, dest, sizeof dest), 0);  // cut inside its data
  EXPECT_STREQ(dest, "keep");
}

}  // namespace
