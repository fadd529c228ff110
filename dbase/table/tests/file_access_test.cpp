/*
 * Checks path, read, write and clock calls against state that each test pins down first. Path
 * tests set a current drive and per-drive directories, then compare full paths built from them;
 * I/O tests use a scratch directory and the Linux device /dev/full. The overridden drives, clock,
 * environment and working directory are process-wide, so a test that changes one puts it back
 * before the next runs.
 */
#include "dbase/table/file_access.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "dbase/table/dos_services.h"
#include "dbase/table/exceptions.h"
#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_curdir.h"
#include "platform/dos/dos_path.h"
#include "testsupport/scratch_dir.h"

namespace dbase {

namespace {

TEST(FileAccess, ExtensionOfTheNameOnly) {
  struct Case {
    const char* name;
    std::size_t pos;
  };
  // The result is the index of the extension's dot, or the name's length when there is none. Dots
  // before the last separator do not count, nor does a leading dot, and "a..b" gives its length,
  // 4.
  const Case cases[] = {
      {"table.dbf", 5},
      {".profile", 8},
      {"a..b", 4},
      {"noext", 5},
      {"workport.por\\kdzsec", 19},
      {"workport.por/kdzsec", 19},
      {"c:\\data.dir\\x.dbf", 13},
      {"c:x.dbf", 3},
      {"dir\\.hidden", 11},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(x_extpos(c.name), c.pos) << c.name;
}

// Drives count from 1 for A, and "" is a drive's root. C is current in data\port, A at its root
// and B in Work, whose capital shows that directories are lowercased too.
struct FullPathTest : testing::Test {
  void SetUp() override {
    saved_drive = dos::current_drive();
    dos::set_current_drive(3);
    dos::set_current_dir(3, std::string("data\\port"));
    dos::set_current_dir(1, std::string(""));
    dos::set_current_dir(2, std::string("Work"));
  }
  void TearDown() override {
    dos::set_current_dir(1, std::nullopt);
    dos::set_current_dir(2, std::nullopt);
    dos::set_current_dir(3, std::nullopt);
    dos::set_current_drive(saved_drive);
  }
  int saved_drive = 3;
};

TEST_F(FullPathTest, NamesBecomeFullLowerCasePaths) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"kdzsec.dbf", "c:\\data\\port\\kdzsec.dbf"},
      {"..\\x.dbf", "c:\\data\\x.dbf"},
      {".\\x.dbf", "c:\\data\\port\\x.dbf"},
      {"\\x.dbf", "c:\\x.dbf"},
      {"A:X.DBF", "a:\\x.dbf"},
      {"b:X.DBF", "b:\\work\\x.dbf"},
      {"C:\\Data\\KDZ.DBF", "c:\\data\\kdz.dbf"},
      {"WorkPort.Por\\KdzSec", "c:\\data\\port\\workport.por\\kdzsec"},
      {".profile", "c:\\data\\port\\.profile"},
      {"b:", "b:\\work"},
  };
  for (const Case& c : cases) EXPECT_EQ(x_fullpath(c.in), c.out) << c.in;
  EXPECT_EQ(get_current_dir('C'), "c:\\data\\port");
  // Drive 0 means the current drive, here C.
  EXPECT_EQ(get_current_dir(0), "c:\\data\\port");
  EXPECT_EQ(get_drive_letter(), 'c');
}

TEST_F(FullPathTest, AtTheRootNoSeparatorIsDoubled) {
  dos::set_current_dir(3, std::string(""));
  EXPECT_EQ(x_fullpath("x.dbf"), "c:\\x.dbf");
  // A ".." at the root stays at the root.
  EXPECT_EQ(x_fullpath("..\\x.dbf"), "c:\\x.dbf");
  EXPECT_EQ(x_fullpath(".\\x.dbf"), "c:\\x.dbf");
}

TEST(FileAccess, PathsOfAnyLength) {
  std::string dir = "c:\\" + std::string(300, 'd') + "\\" + std::string(200, 'e');
  std::string full = x_fullpath(dir + "\\T.DBF");
  // The 6 is the length of "\T.DBF", so nothing was cut from the 504-character directory.
  EXPECT_EQ(full.size(), dir.size() + 6);
}

TEST(FileAccess, ShortReadsAndFullDisks) {
  testsupport::ScratchDir dir;
  dir.write("f.bin", "abc");
  dos::Handle h = x_open(dir.file("f.bin"));
  char buf[8];
  try {
    x_read(h, buf, 4);
    FAIL();
  } catch (const XException& e) {
    EXPECT_EQ(e.code, kXShortRead);
  }
  // Rewinds so that the tolerant read starts at byte 0 whatever the failed read consumed; it then
  // returns the 3 bytes there are.
  x_seek(h, 0);
  EXPECT_EQ(x_read_some(h, buf, 8), 3u);
  x_close(h);
  try {
    x_open(dir.file("missing.dbf"));
    FAIL();
  } catch (const XException& e) {
    EXPECT_EQ(e.code, ENOENT);
    EXPECT_EQ(e.message.value_or(""), dir.file("missing.dbf"));
  }
  dos::Handle full = -1;
  ASSERT_EQ(dos::open("/dev/full", dos::Access::ReadWrite, &full), dos::kOk) << "Linux has /dev/full";
  try {
    x_write(full, "abc", 3);
    FAIL();
  } catch (const XException& e) {
    // Writes to /dev/full fail with ENOSPC, which is 28 on Linux.
    EXPECT_EQ(e.code, 28);
  }
  dos::close(full);
}

TEST(FileAccess, TodayFromTheClock) {
  dos::set_fixed_now(dos::DateTime{1995, 2, 28, 10, 0, 0, 0, 0});
  EXPECT_EQ(x_today(), date_to_daynum(pack_date(1995, 2, 28)));
  int m, d, y;
  get_dos_date(&m, &d, &y);
  // 2 * 10000 + 28 * 100 + 95 = 22895 checks all three outputs at once.
  EXPECT_EQ(m * 10000 + d * 100 + y % 100, 22895);
  dos::set_fixed_now(std::nullopt);
}

}  // namespace

namespace {

// Restores the working directory when a test has changed it.
struct WorkingDir {
  std::filesystem::path saved = std::filesystem::current_path();
  ~WorkingDir() { std::filesystem::current_path(saved); }
};

TEST(CurrentDir, FromTheProcessAndFromAMappedDrive) {
  testsupport::ScratchDir dir;
  // Declared after dir, so it is destroyed first and the process leaves the scratch directory
  // before dir ends.
  WorkingDir keep;
  std::filesystem::create_directories(dir.file("sub/deeper"));
  std::filesystem::current_path(dir.file("sub/deeper"));
  std::string cwd = std::filesystem::current_path().string();
  std::string dos_cwd;
  // Drops the leading slash, since current_dir answers without a leading separator.
  for (char c : cwd.substr(1)) dos_cwd += c == '/' ? '\\' : c;
  EXPECT_EQ(dos::current_dir(3), dos_cwd);
  // Canonical because current_path has symbolic links resolved, and the mapped root must be a
  // prefix of it.
  dos::set_env("TESS_DRIVE_D", std::filesystem::canonical(dir.path()).string());
  EXPECT_EQ(dos::current_dir(4), "sub\\deeper");
  std::filesystem::current_path("/");
  EXPECT_EQ(dos::current_dir(4), "");  // outside the drive: its root
  dos::set_env("TESS_DRIVE_D", "");
}

}  // namespace

}  // namespace dbase
