// The two programs as the product starts them: headless, with a key script
// answering the dialogs, or with nobody to answer them at all.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "portimport/tests/sample_inputs.h"
#include "testsupport/picture_reader.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/test_paths.h"

namespace portimport {

namespace {

std::string Bin(const char* name) { return testsupport::build_dir() + "/bin/" + name; }

class ProgramTest : public ::testing::Test {
 protected:
  // Runs a program in the scratch directory with the given settings; the
  // exit code, or -1 when it did not exit normally.
  int RunProgram(const char* name, const std::string& args, const std::string& env,
                 const std::string& shell_setup = "") {
    std::string cmd = "cd '" + dir_.path() + "' && " + shell_setup +
                      " env -u TESS_KEYS TESS_SCREEN=headless TESS_CLOCK=virtual "
                      "TESS_FAKE_NOW='1994-06-15 10:00:00' " +
                      env + " '" + Bin(name) + "' " + args + " </dev/null >stdout.txt 2>stderr.txt";
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  void SetUp() override { std::filesystem::create_directory(dir_.file("in")); }
  testsupport::ScratchDir dir_;
};

// Every file below the scratch directory but the run's log and console
// output: relative path -> bytes (a directory or a link as a mark).
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().lexically_relative(dir).string();
    if (name == "import.log" || name == "stdout.txt" || name == "stderr.txt") continue;
    if (it->is_symlink(ec))
      out[name] = "link";
    else if (it->is_directory(ec))
      out[name] = "directory";
    else
      out[name] = std::string(
          std::istreambuf_iterator<char>(std::ifstream(it->path(), std::ios::binary).rdbuf()), {});
  }
  return out;
}

// A DOS name as host path below the scratch directory.
std::string HostName(const char* dos_name) {
  std::string s = dos_name;
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

const char* kMsec = "MYM Security List\r\n\r\nSymbol,Name\r\n\r\nXYZ,Example Industries\r\n";
const char* kMport =
    "Portfolio Holdings\r\n\r\nAccount,A,B\r\n100,XYZ,98.5,104.25,9875,0,,,,3/2/94\r\nTOTALS:,,\r\n";

const char* kMymImport =
    ".START 2\r\n\"B\" 1 \"A\"\r\n2 N 1 N 0.0\r\n\"MYM Import\"\r\nN \" \" \" \" \" \" \" \"\r\n.END\r\n\r\n"
    ".START 1\r\n1 \"XYZ\" \"Example Industries\"\r\n\"MYM Import\"\r\nN N N N 1\r\n1 1 4\r\n0 0 N 0\r\n"
    "0 0 0\r\n0 0\r\n06/15/1994  104.064\r\n-1 0\r\n.END\r\n\r\n"
    ".START 3\r\n\"B\" 1 \"A\"\r\n1 \"XYZ\" \"Example Industries\"\r\n03/02/94 03/02/94 \"MYM Import\"\r\n"
    "100 98.128\r\n0 0 0 25 0 0 9850 9850\r\nN\r\n.END\r\n\r\n"
    ".START 18\r\n1994\r\n.END\r\n\r\n";

// intro; edit the row; type Stock, class MCGE (both pickers open on OTH /
// OTHR, Home goes to the first entry); OK; OK
const char* kStockKeys = "ENTER ENTER ALT-T HOME ENTER ALT-C HOME ENTER CTRL-ENTER CTRL-ENTER\n";

}  // namespace

TEST_F(ProgramTest, MymImportHeadlessWithKeyScript) {
  dir_.write("in/MSEC", kMsec);
  dir_.write("in/MPORT", kMport);
  dir_.write("keys.txt", kStockKeys);
  ASSERT_EQ(RunProgram("mymimport", "in", "TESS_KEYS=keys.txt"), 0) << dir_.read("stderr.txt");
  EXPECT_EQ(dir_.read("{pmcl}.imp"), kMymImport);
  EXPECT_EQ(dir_.read("stdout.txt"), "");
  EXPECT_TRUE(dir_.exists("in/MSEC2SI"));
  // the kept list answers the second run without any dialog
  ASSERT_EQ(RunProgram("mymimport", "in out.imp", ""), 0) << dir_.read("stderr.txt");
  EXPECT_EQ(dir_.read("out.imp"), kMymImport);
}

TEST_F(ProgramTest, MymImportOnAMonochromeScreen) {
  dir_.write("in/MSEC", kMsec);
  dir_.write("in/MPORT", kMport);
  dir_.write("keys.txt", kStockKeys);
  ASSERT_EQ(RunProgram("mymimport", "in", "TESS_KEYS=keys.txt TESS_VIDEO=mono"), 0)
      << dir_.read("stderr.txt");
  EXPECT_EQ(dir_.read("{pmcl}.imp"), kMymImport);
}

// Pictures of the verify dialogs as a person sees them, on a colour and on
// a monochrome screen: each is taken when the program next waits for a
// key, so Enter on the intro box gives the list, Enter on the list the
// edit dialog. They stay in the build's pictures folder.
TEST_F(ProgramTest, PicturesOfTheVerifyDialogs) {
  for (const char* video : {"colour", "mono"}) {
    SCOPED_TRACE(video);
    const std::string dir = testsupport::picture_dir("portimport");
    const std::string list = dir + "/verify-list-" + video + ".png";
    const std::string edit = dir + "/edit-security-" + video + ".png";
    std::filesystem::remove(list);
    std::filesystem::remove(edit);
    dir_.write("in/MSEC", kMsec);
    dir_.write("in/MPORT", kMport);
    dir_.write("keys.txt", "ENTER PNG " + list + " ENTER PNG " + edit + " ESC ESC\n");
    ASSERT_EQ(RunProgram("mymimport", "in", std::string("TESS_KEYS=keys.txt TESS_VIDEO=") + video), 5)
        << dir_.read("stderr.txt");
    testsupport::Picture p = testsupport::read_picture(list);
    ASSERT_TRUE(p.ok()) << list;
    EXPECT_EQ(p.text(33, 3, 13), "Security Info");
    EXPECT_EQ(p.text(14, 6, 8), "Security");
    EXPECT_EQ(p.text(57, 6, 5), "Class");
    EXPECT_EQ(p.text(12, 7, 51), "  Example Industries   XYZ          OTH      OTHR  ");
    EXPECT_EQ(p.text(13, 20, 16), "  Cancel [Esc]  ");
    p = testsupport::read_picture(edit);
    ASSERT_TRUE(p.ok()) << edit;
    EXPECT_EQ(p.text(31, 8, 18), "Edit Security Info");
    EXPECT_EQ(p.text(14, 10, 26), "Name:   Example Industries");
    EXPECT_EQ(p.text(14, 11, 11), "Symbol: XYZ");
    EXPECT_EQ(p.text(14, 12, 13), "Type:   Other");
  }
}

TEST_F(ProgramTest, NobodyToAnswerEndsAsCancel) {
  dir_.write("in/MSEC", kMsec);
  dir_.write("in/MPORT", kMport);
  EXPECT_EQ(RunProgram("mymimport", "in", ""), 5);
  EXPECT_FALSE(dir_.exists("{pmcl}.imp"));
  EXPECT_TRUE(dir_.exists("{pmcl}.esc"));
  EXPECT_FALSE(dir_.exists("in/MSEC2SI"));
  EXPECT_NE(dir_.read("stderr.txt"), "");
  EXPECT_EQ(dir_.read("stdout.txt"), "");
}

TEST_F(ProgramTest, ScriptThatRunsOutEndsAsCancel) {
  dir_.write("in/QSEC",
             "Security             Symbol   Type\n-------------------- -------- ----\n"
             "Acme Corp            ACM      Stock\n");
  dir_.write("in/QPORT",
             "Portfolio Value\n\n-------------------- ---------- ---------- ----------\n"
             "Acme Corp                   100       10.5       1050\n");
  dir_.write("keys.txt", "ENTER\n");
  EXPECT_EQ(RunProgram("quickenimport", "in", "TESS_KEYS=keys.txt"), 5);
  EXPECT_FALSE(dir_.exists("{pmcl}.imp"));
  EXPECT_TRUE(dir_.exists("{pmcl}.esc"));
  EXPECT_FALSE(dir_.exists("in/QSEC2SI"));
}

TEST_F(ProgramTest, QuickenImportHeadlessWithKeyScript) {
  dir_.write("in/QSEC",
             "Security             Symbol   Type\n-------------------- -------- ----\n"
             "Acme Corp            ACM      Stock\n");
  dir_.write("in/QPORT",
             "Portfolio Value\n\n-------------------- ---------- ---------- ----------\n"
             "Acme Corp                   100       10.5       1050\n-Cash-\n");
  dir_.write("keys.txt", "ENTER CTRL-ENTER\n");
  ASSERT_EQ(RunProgram("quickenimport", "in", "TESS_KEYS=keys.txt"), 0) << dir_.read("stderr.txt");
  std::string imp = dir_.read("{pmcl}.imp");
  EXPECT_NE(imp.find("1 \"ACM\" \"Acme Corp\"\r\n"), std::string::npos);
  EXPECT_NE(imp.find("100 10.128\r\n0 0 0 0.0 0 0 1050 1050\r\nY\r\n"), std::string::npos);
}

TEST_F(ProgramTest, ExitCodesWithoutDialogs) {
  EXPECT_EQ(RunProgram("mymimport", "", ""), 3);
  EXPECT_EQ(dir_.read("import.log"), "Directory to import from was not specified.\r\n");
  EXPECT_EQ(RunProgram("quickenimport", "in", ""), 1);
  EXPECT_EQ(RunProgram("mymimport", "in 'nodir\\x.imp'", ""), 6);
  EXPECT_FALSE(dir_.exists("{pmcl}.imp"));
}

TEST_F(ProgramTest, ImportFileThatCannotBeWrittenWholeIsResult6) {
  dir_.write("in/MSEC", kMsec);
  std::string mport = "Portfolio Holdings\r\n\r\nAccount,A,B\r\n";
  for (int i = 0; i < 20; ++i) mport += "100,XYZ,98.5,104.25,9875,0,,,,3/2/94\r\n";
  dir_.write("in/MPORT", mport);
  dir_.write("keys.txt", kStockKeys);
  // files may grow to 2 KB only; the import file needs more
  EXPECT_EQ(RunProgram("mymimport", "in", "TESS_KEYS=keys.txt", "trap '' XFSZ; ulimit -f 2;"), 6);
  EXPECT_FALSE(dir_.exists("{pmcl}.imp"));
  EXPECT_FALSE(dir_.exists("{pmcl}.esc"));
  EXPECT_NE(dir_.read("import.log").find("Cannot write file {pmcl}.imp."), std::string::npos);
}

// An input that is there but cannot be opened (a directory of its name, a
// link that loops) ends every importer with 1 and the log line naming it,
// before any dialog, and leaves every file as it was.
TEST_F(ProgramTest, InputThatCannotBeOpenedEndsWith1) {
  for (const sample::Importer& imp : sample::kImporters) {
    for (const char* input : imp.inputs) {
      for (bool loop : {false, true}) {
        SCOPED_TRACE(std::string(imp.program) + " " + input + (loop ? " a looping link" : " a directory"));
        std::filesystem::remove_all(dir_.file("in"));
        std::filesystem::create_directory(dir_.file("in"));
        imp.write(dir_);
        const std::string host = dir_.file(HostName(input));
        std::filesystem::remove(host);
        if (loop)
          std::filesystem::create_symlink(std::filesystem::path(host).filename(), host);
        else
          std::filesystem::create_directory(host);
        const auto before = Snapshot(dir_.path());
        EXPECT_EQ(RunProgram(imp.program, "in", ""), 1) << dir_.read("stderr.txt");
        EXPECT_NE(dir_.read("import.log").find(std::string("Cannot open file ") + input + ".\r\n"),
                  std::string::npos)
            << dir_.read("import.log");
        EXPECT_EQ(Snapshot(dir_.path()), before);
      }
    }
  }
}

// An import file that names one of the importer's inputs or of the files
// it keeps or works in, as the platform finds names (another case, another
// way there, missing or not), is refused with 6 and a log line before
// anything is removed or written.
TEST_F(ProgramTest, ImportFileNamingAFileOfTheRunIsRefusedWith6) {
  for (const sample::Importer& imp : sample::kImporters) {
    std::vector<const char*> names = imp.inputs;
    names.insert(names.end(), imp.own.begin(), imp.own.end());
    for (const char* name : names) {
      std::string lower = name, other_way = std::string(".\\in\\..\\") + name;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
      for (const std::string& spelling : {lower, other_way}) {
        SCOPED_TRACE(std::string(imp.program) + " " + spelling);
        std::filesystem::remove_all(dir_.file("in"));
        std::filesystem::create_directory(dir_.file("in"));
        imp.write(dir_);
        const auto before = Snapshot(dir_.path());
        EXPECT_EQ(RunProgram(imp.program, "in '" + spelling + "'", ""), 6) << dir_.read("stderr.txt");
        EXPECT_NE(dir_.read("import.log").find("Cannot open file " + spelling + ". It is "),
                  std::string::npos)
            << dir_.read("import.log");
        EXPECT_EQ(Snapshot(dir_.path()), before);
      }
    }
  }
}

}  // namespace portimport
