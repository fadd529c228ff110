/*
 * Checks the DOS file, search, text, clock and random number services against real files in
 * scratch directories. Each file test makes its own directory, acts through the DOS calls and then
 * compares status codes, contents or names. Paths are often spelled in another case or with the
 * other separator than the file was made with, so name matching is exercised along the way. The
 * fixed clock and the random generator's state are shared by the whole process, so the tests that
 * use them set that state themselves.
 */
#include "platform/dos/dos_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_find.h"
#include "platform/dos/dos_text.h"
#include "testsupport/scratch_dir.h"

namespace {

TEST(DosFile, CreateWriteSeekReadLength) {
  testsupport::ScratchDir dir;
  dos::Handle h;
  ASSERT_EQ(dos::create(dir.path() + "\\DATA.BIN", &h), dos::kOk);
  std::size_t put = 0;
  ASSERT_EQ(dos::write(h, "hello world", 11, &put), dos::kOk);
  EXPECT_EQ(put, 11u);
  std::int64_t pos = -1, len = -1;
  // The write left the position at 11. From 6 only five bytes remain, so the 16-byte read below is
  // short but still succeeds.
  ASSERT_EQ(dos::seek(h, 6, dos::Whence::Begin, &pos), dos::kOk);
  EXPECT_EQ(pos, 6);
  char buf[16] = {};
  std::size_t got = 0;
  ASSERT_EQ(dos::read(h, buf, sizeof buf, &got), dos::kOk);
  EXPECT_EQ(std::string(buf, got), "world");
  ASSERT_EQ(dos::length(h, &len), dos::kOk);
  EXPECT_EQ(len, 11);
  ASSERT_EQ(dos::close(h), dos::kOk);
  EXPECT_EQ(dir.read("DATA.BIN"), "hello world");
  // found again under another spelling
  ASSERT_EQ(dos::open(dir.path() + "/data.bin", dos::Access::Read, &h), dos::kOk);
  dos::close(h);
}

TEST(DosFile, FailuresAreReported) {
  testsupport::ScratchDir dir;
  dos::Handle h;
  EXPECT_EQ(dos::open(dir.path() + "/missing", dos::Access::Read, &h), dos::kErrFileNotFound);
  // A failed open leaves -1 in the handle, which text_close relies on to know that there is
  // nothing to close.
  EXPECT_EQ(h, -1);
  // A missing directory on the way has its own code, distinct from a missing file in an existing
  // directory.
  EXPECT_EQ(dos::open(dir.path() + "/nodir/missing", dos::Access::Read, &h), dos::kErrPathNotFound);
  EXPECT_EQ(dos::open(dir.path(), dos::Access::Read, &h), dos::kErrAccessDenied);
  EXPECT_EQ(dos::remove(dir.path() + "/missing"), dos::kErrFileNotFound);
  EXPECT_NE(dos::close(-1), dos::kOk);
  ASSERT_EQ(dos::create_private(dir.path() + "/p.tmp", &h), dos::kOk);
  dos::close(h);
  struct stat st;
  ASSERT_EQ(stat(dir.file("p.tmp").c_str(), &st), 0);
  // The file may be read and written by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(dos::create_private(dir.path() + "/p.tmp", &h), dos::kErrFileExists);
  // The link points to a file that does not exist. Creating through it would make that target, so
  // the call must refuse the link itself.
  symlink(dir.file("target").c_str(), dir.file("link").c_str());
  EXPECT_NE(dos::create_private(dir.path() + "/link", &h), dos::kOk);
  EXPECT_FALSE(dir.exists("target"));
}

TEST(DosFile, RenameRemoveMakeDirAccess) {
  testsupport::ScratchDir dir;
  // The trailing separator must not keep the directory from being made.
  ASSERT_EQ(dos::make_dir(dir.path() + "\\WORKPORT.POR\\"), dos::kOk);
  EXPECT_TRUE(dos::is_dir(dir.path() + "\\workport.por"));
  ASSERT_EQ(dos::write_file(dir.path() + "\\workport.por\\A.TMP", "x"), dos::kOk);
  EXPECT_EQ(dos::access(dir.path() + "/WORKPORT.POR/a.tmp", dos::AccessTest::Exists), dos::kOk);
  ASSERT_EQ(dos::rename(dir.path() + "/workport.por/a.tmp", dir.path() + "/workport.por/B.TMP"), dos::kOk);
  EXPECT_TRUE(dir.exists("WORKPORT.POR/B.TMP"));  // spelled as made
  ASSERT_EQ(dos::remove(dir.path() + "/workport.por/b.tmp"), dos::kOk);
  EXPECT_NE(dos::access(dir.path() + "/workport.por/b.tmp", dos::AccessTest::Exists), dos::kOk);
  std::uint64_t free = 0;
  // A path that names only a directory is accepted, and so is one below whose directories do not
  // exist yet.
  EXPECT_EQ(dos::free_space(dir.path() + "/", &free), dos::kOk);
  EXPECT_GT(free, 0u);
  EXPECT_EQ(dos::free_space(dir.path() + "/not/yet/there.txt", &free), dos::kOk);
}

TEST(DosFind, WildcardsFollowDosRules) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"*.*", "anything", true},      {"*.*", "a.b", true},           {"*.qv", "BUDGET.QV", true},
      {"*.qv", "budget.qvx", false},  {"*", "noext", true},           {"*", "has.ext", false},
      {"A?C.DBF", "abc.dbf", true},   {"AB??.*", "ab.x", true},       {"AB?.*", "abcd.x", false},
      {"k*.dbf", "KDZSEC.DBF", true}, {"*.dbf", "kdzsec.dbt", false},
  };
  for (auto [pat, name, want] : cases) {
    SCOPED_TRACE(std::string(pat) + " " + name);
    EXPECT_EQ(dos::wildcard_match(pat, name), want);
  }
}

TEST(DosFind, FindFirstAndNextListMatchingFiles) {
  testsupport::ScratchDir dir;
  dir.write("ONE.QV", "1");
  dir.write("two.qv", "22");
  dir.write("three.txt", "333");
  // A directory whose name fits the pattern: a search with attribute 0 must leave it out, and one
  // with kAttrDirectory must return it along with the files.
  std::filesystem::create_directories(dir.file("sub.qv"));
  dos::FindData fd;
  std::vector<std::string> names;
  for (int rc = dos::find_first(dir.path() + "\\*.QV", 0, &fd); rc == dos::kOk; rc = dos::find_next(&fd))
    names.push_back(fd.name);
  // Comparing whole vectors also fixes the order in which the names are returned.
  EXPECT_EQ(names, (std::vector<std::string>{"ONE.QV", "two.qv"}));
  ASSERT_EQ(dos::find_first(dir.path() + "/*.qv", dos::kAttrDirectory, &fd), dos::kOk);
  int dirs = 0;
  do dirs += (fd.attrib & dos::kAttrDirectory) ? 1 : 0;
  while (dos::find_next(&fd) == dos::kOk);
  EXPECT_EQ(dirs, 1);
  // Nothing found in an existing directory and a directory that is missing are different errors.
  EXPECT_EQ(dos::find_first(dir.path() + "/*.zz", 0, &fd), dos::kErrNoMoreFiles);
  EXPECT_EQ(dos::find_first(dir.path() + "/nodir/*.*", 0, &fd), dos::kErrPathNotFound);
}

TEST(DosText, WritesCrLfAndReadsEitherLineEndUpToCtrlZ) {
  testsupport::ScratchDir dir;
  dos::Handle h;
  ASSERT_EQ(dos::create(dir.file("t.txt"), &h), dos::kOk);
  ASSERT_EQ(dos::text_write(h, "a\nbc\n"), dos::kOk);
  dos::close(h);
  EXPECT_EQ(dir.read("t.txt"), "a\r\nbc\r\n");

  // The input mixes both line ends. "three" has no line end before the Ctrl-Z but still counts as
  // a line, and what follows the Ctrl-Z is never returned.
  dir.write("in.txt", "one\r\ntwo\nthree\x1aignored\n");
  dos::TextReader r;
  ASSERT_EQ(dos::text_open(dir.file("in.txt"), &r), dos::kOk);
  std::vector<std::string> lines;
  std::string line;
  while (dos::text_read_line(&r, &line)) lines.push_back(line);
  dos::text_close(&r);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(DosClock, FixedNowAndDosWords) {
  dos::DateTime t;
  t.year = 2026;
  t.month = 12;
  t.day = 21;
  t.hour = 16;
  t.minute = 42;
  t.second = 39;
  dos::set_fixed_now(t);
  dos::DateTime n = dos::now();
  EXPECT_EQ(n.year, 2026);
  // The test sets no weekday, so the value has to come from the date.
  EXPECT_EQ(n.weekday, 1);  // a Monday
  EXPECT_EQ(dos::dos_date_word(n), ((2026 - 1980) << 9) | (12 << 5) | 21);
  // The time word has five bits for seconds and counts them in twos, so 39 seconds become 19.
  EXPECT_EQ(dos::dos_time_word(n), (16 << 11) | (42 << 5) | 19);
  // Gives the real clock back, since a fixed time would stay in force for later tests in this
  // process.
  dos::set_fixed_now(std::nullopt);
  EXPECT_GE(dos::now().year, 2024);
}

// A synced rename puts the whole work file in place of an old one; a work
// file that is not there is reported and changes nothing. (That the data
// and the directory are synced is checked on the programs' calls by the
// kill tests.)
TEST(DosFile, RenameSyncedReplacesTheOldFile) {
  testsupport::ScratchDir dir;
  dir.write("OUT.IMP", "old");
  dir.write("OUT.IMP.TMP", "new and whole");
  // Both names are spelled in lower case, so the target must be matched to the existing OUT.IMP
  // and replaced, not created beside it.
  ASSERT_EQ(dos::rename_synced(dir.path() + "\\out.imp.tmp", dir.path() + "\\out.imp"), dos::kOk);
  EXPECT_EQ(dir.read("OUT.IMP"), "new and whole");
  EXPECT_FALSE(dir.exists("OUT.IMP.TMP"));
  EXPECT_EQ(dos::rename_synced(dir.path() + "/gone.tmp", dir.path() + "/OUT.IMP"), dos::kErrFileNotFound);
  EXPECT_EQ(dir.read("OUT.IMP"), "new and whole");
  EXPECT_EQ(dos::sync_file(dir.path() + "/out.imp"), dos::kOk);
  EXPECT_EQ(dos::sync_file(dir.path() + "/gone.tmp"), dos::kErrFileNotFound);
}

TEST(DosFile, FileTimeWordsRoundTrip) {
  testsupport::ScratchDir dir;
  dos::Handle h;
  ASSERT_EQ(dos::create(dir.file("f"), &h), dos::kOk);
  // The words stand for 29 February of a leap year at 13:05:14; the 7 is 14 seconds in steps of
  // two. An even number of seconds and a valid leap day let both words come back unchanged.
  std::uint16_t d = ((2020 - 1980) << 9) | (2 << 5) | 29, t = (13 << 11) | (5 << 5) | 7;
  ASSERT_EQ(dos::set_file_time(h, d, t), dos::kOk);
  std::uint16_t d2, t2;
  ASSERT_EQ(dos::get_file_time(h, &d2, &t2), dos::kOk);
  EXPECT_EQ(d2, d);
  EXPECT_EQ(t2, t);
  dos::close(h);
}

}  // namespace

#include "platform/dos/dos_rand.h"

namespace {

TEST(DosRand, UnseededSequenceIsTheReferenceGenerators) {
  // Seeding with 1 gives the unseeded start even if numbers were drawn before. The first step
  // makes the state 1103527590, and dividing by 65536 gives 16838.
  dos::srand(1);
  EXPECT_EQ(dos::rand(), 16838);
  EXPECT_EQ(dos::rand(), 5758);
  EXPECT_EQ(dos::rand(), 10113);
  dos::srand(1);
  EXPECT_EQ(dos::rand(), 16838);
}

}  // namespace
