/*
 * Checks how DOS names are split, mapped to host paths, joined and compared. The parsing and
 * mapping tests run tables of names through one call, while the tests of existing names build
 * files in a scratch directory first, because the result depends on what is on disk. Drive
 * mappings come from the environment and the current drive is process-wide, so the tests that need
 * them set them first.
 */
#include "platform/dos/dos_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "testsupport/scratch_dir.h"

namespace {

struct PathCase {
  const char* path;
  int drive;
  bool rooted;
  bool trailing;
  std::vector<std::string> parts;
};

// In "C:\" the single separator counts both as the root and as the trailing one, and leaves no
// components. Runs of separators make no empty components. A digit before ':' is no drive, so "1:"
// stays a component.
TEST(DosPath, ParsesDrivesSeparatorsAndComponents) {
  const PathCase cases[] = {
      {"", 0, false, false, {}},
      {"A", 1, false, false, {}},
      {"c", 3, false, false, {}},
      {"C:", 3, false, false, {}},
      {"C:\\", 3, true, true, {}},
      {"c:/data/x.dbf", 3, true, false, {"data", "x.dbf"}},
      {"data\\", 0, false, true, {"data"}},
      {"d:data", 4, false, false, {"data"}},
      {".\\", 0, false, true, {"."}},
      {"..", 0, false, false, {".."}},
      {"\\", 0, true, true, {}},
      {"/", 0, true, true, {}},
      {"workport.por\\kdzsec", 0, false, false, {"workport.por", "kdzsec"}},
      {"a\\\\b//c\\", 0, false, true, {"a", "b", "c"}},
      {"1:", 0, false, false, {"1:"}},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    dos::DosPath p = dos::parse_path(c.path);
    EXPECT_EQ(p.drive, c.drive);
    EXPECT_EQ(p.rooted, c.rooted);
    EXPECT_EQ(p.trailing_sep, c.trailing);
    EXPECT_EQ(p.parts, c.parts);
  }
}

// These results need TESS_DRIVE_C to be unset. A drive without a separator means the current
// directory, so "C:" gives "." while "C:\" gives "/".
TEST(DosPath, HostPathDropsDriveAndKeepsRelativePaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},
      {"C:", "."},
      {"C:\\", "/"},
      {"\\", "/"},
      {"data\\", "data/"},
      {"x.dat", "x.dat"},
      {"C:\\no-such-dir-here\\Y.DAT", "/no-such-dir-here/Y.DAT"},
      {".\\X", "./X"},
  };
  for (auto [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(dos::host_path(in), out);
  }
}

TEST(DosPath, FindsExistingNamesWithoutRegardToCase) {
  testsupport::ScratchDir dir;
  std::filesystem::create_directories(dir.file("workport.por"));
  dir.write("workport.por/kdzsec.dbf", "x");
  std::string base = dir.path();
  EXPECT_EQ(dos::host_path(base + "\\WORKPORT.POR\\KDZSEC.DBF"), base + "/workport.por/kdzsec.dbf");
  // a new file keeps the program's spelling below an existing directory
  EXPECT_EQ(dos::host_path(base + "\\WorkPort.Por\\NEW.IMP"), base + "/workport.por/NEW.IMP");
  // an exact match wins over a case-insensitive one
  dir.write("workport.por/KDZSEC.DBF", "y");
  // Two files now differ only in case. Without the preference for the exact name, either could be
  // returned.
  EXPECT_EQ(dos::host_path(base + "/workport.por/KDZSEC.DBF"), base + "/workport.por/KDZSEC.DBF");
}

TEST(DosPath, MappedDriveLettersNameAHostDirectory) {
  testsupport::ScratchDir dir;
  dir.write("FILE.TXT", "x");
  // The mapped directory serves both as the drive's root and as its current directory, so the
  // names with and without a backslash after the colon reach the same file.
  setenv("TESS_DRIVE_Q", dir.path().c_str(), 1);
  EXPECT_EQ(dos::host_path("q:\\file.txt"), dir.path() + "/FILE.TXT");
  EXPECT_EQ(dos::host_path("Q:file.txt"), dir.path() + "/FILE.TXT");
  // The environment belongs to the whole process, so the mapping must not outlive this test.
  unsetenv("TESS_DRIVE_Q");
}

TEST(DosPath, DriveOfAPath) {
  dos::set_current_drive(3);
  EXPECT_EQ(dos::path_drive(""), 3);
  EXPECT_EQ(dos::path_drive("a:"), 1);
  EXPECT_EQ(dos::path_drive("data\\"), 3);
  // No backslash is added after a colon: "C:\X" would name the root instead of the drive's current
  // directory.
  EXPECT_EQ(dos::join("C:", "X"), "C:X");
  EXPECT_EQ(dos::join("dir", "X"), "dir\\X");
  EXPECT_EQ(dos::join("dir/", "X"), "dir/X");
  // An empty directory adds no separator either, since "\X" would be rooted.
  EXPECT_EQ(dos::join("", "X"), "X");
}

}  // namespace

namespace {

// Two names of one file, as the programs may spell them, and names of two.
TEST(DosPath, SameFileAsTheProgramsFindNames) {
  testsupport::ScratchDir dir;
  std::filesystem::create_directories(dir.file("in/sub"));
  dir.write("in/MSEC", "list");
  dir.write("in/MPORT", "positions");
  // The two names share no spelling, so only the identity of the file on disk can show that they
  // are one.
  std::filesystem::create_hard_link(dir.file("in/MSEC"), dir.file("in/Linked"));
  const std::string d = dir.path();
  // MSHORT is never created, so its cases depend on comparing places: the "sub/.." step must
  // cancel out and case must not matter, yet the same name in another directory stays a different
  // file.
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {d + "/in/MSEC", d + "\\IN\\msec", true},              // case folded
      {d + "/in/MSEC", d + "\\in\\sub\\..\\.\\MSEC", true},  // another way there
      {d + "/in/MSEC", d + "/in/Linked", true},              // a second link
      {d + "/in/MSHORT", d + "\\IN\\mshort", true},          // neither exists
      {d + "/in/MSHORT", d + "/in/sub/../mshort", true},
      {d + "/in/MSEC", d + "/in/MPORT", false},
      {d + "/in/MSEC", d + "/in/MSEC.TMP", false},
      {d + "/in/MSHORT", d + "/in/sub/MSHORT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(dos::same_file(c.a, c.b), c.same);
    // The answer must not depend on the order of the two names.
    EXPECT_EQ(dos::same_file(c.b, c.a), c.same);
  }
}

}  // namespace
