// Record-manager files that cannot be written (read-only media, a file or a
// directory without write permission) open for reading; every write answers
// kStatusAccessDenied, and nothing is made beside the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/tests/recmgr_test_util.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/unprivileged.h"

namespace {

using recmgr_test::Client;
using recmgr_test::le32;

using testsupport::as_unprivileged;
using testsupport::kNobody;

recmgr_test::FileLayout numbers_def() { return recmgr_test::numbers_layout(24, recmgr_test::kExt); }

std::string number(int n) {
  std::string r = le32(n) + "record " + std::to_string(n);
  r.resize(24, '\0');
  return r;
}

// A new directory holding the file `path` with the records 1, 2 and 3,
// written and closed by `w`.
void write_three_numbers(Client& w, const std::string& dir, const std::string& path) {
  std::filesystem::create_directory(dir);
  ASSERT_EQ(w.create_open(path, numbers_def()), 0);
  for (int n : {1, 2, 3}) {
    std::string r = number(n);
    ASSERT_EQ(w.insert(&r), 0);
  }
  ASSERT_EQ(w.close(), 0);
}

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

TEST(RecmgrReadOnly, AFileThatCannotBeWrittenOpensForReading) {
  recmgr::set_present(true);
  enum class Log {
    None,
    Whole,       // a writer killed after its last commit left its log and the log's index
    NoIndex,     // the same log without its index (which a read-only directory keeps from being made)
    Unreadable,  // a log without its index that cannot be read: the main file alone is read
  };
  struct Case {
    const char* what;
    bool read_only_directory;  // else the file itself is read-only
    Log log;
  } const cases[] = {{"read-only file", false, Log::None},
                     {"read-only directory", true, Log::None},
                     {"read-only file and a killed writer's log", false, Log::Whole},
                     {"read-only directory and a killed writer's log", true, Log::Whole},
                     {"read-only directory and a log without its index", true, Log::NoIndex},
                     {"read-only directory and a log that cannot be read", true, Log::Unreadable}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScratchDir scratch;
    const std::string dir = scratch.file("db");
    const std::string path = dir + "/numbers.btr";
    {
      Client w;
      ASSERT_NO_FATAL_FAILURE(write_three_numbers(w, dir, path));
    }
    int records = 3;
    if (c.log != Log::None) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        Client w;
        std::string r = number(4);
        _exit(w.open(path) == 0 && w.insert(&r) == 0 ? 0 : 1);  // no close: the log stays
      }
      int wstatus = 0;
      ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
      ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
      ASSERT_GT(std::filesystem::file_size(path + "-wal"), 0u);
      records = 4;
    }
    if (c.log == Log::NoIndex || c.log == Log::Unreadable) {
      ASSERT_TRUE(std::filesystem::remove(path + "-shm"));
    }
    if (c.log == Log::Unreadable) {
      ASSERT_EQ(chmod((path + "-wal").c_str(), 0), 0);
      records = 3;
    }
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    if (c.read_only_directory) {
      ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
      if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);  // the file itself is writable
      }
    } else {
      ASSERT_EQ(chmod(path.c_str(), 0444), 0);
      ASSERT_EQ(chmod(dir.c_str(), 0777), 0);  // the directory is writable
    }
    const std::set<std::string> before = names_in(dir);
    as_unprivileged([&] {
      Client r;
      ASSERT_EQ(r.open(path), 0);
      // Only what could not be read is told.
      std::string notice;
      EXPECT_EQ(recmgr::take_notice(&notice), c.log == Log::Unreadable) << notice;
      if (c.log == Log::Unreadable) {
        EXPECT_NE(notice.find("numbers.btr-wal"), std::string::npos) << notice;
      }
      std::string out;
      EXPECT_EQ(r.get(recmgr::kOpGetEqual, 0, le32(2), &out), 0);
      EXPECT_EQ(out, number(2));
      int seen = 0;
      for (std::int16_t st = r.get(recmgr::kOpGetFirst, 0, &out); st == 0;
           st = r.get(recmgr::kOpGetNext, 0, &out))
        ++seen;
      EXPECT_EQ(seen, records);
      std::string fresh = number(9);
      EXPECT_EQ(r.insert(&fresh), recmgr::kStatusAccessDenied);
      ASSERT_EQ(r.get(recmgr::kOpGetEqual, 0, le32(1), &out), 0);
      EXPECT_EQ(r.update(number(1)), recmgr::kStatusAccessDenied);
      EXPECT_EQ(r.remove(), recmgr::kStatusAccessDenied);
      EXPECT_EQ(names_in(dir), before);  // nothing made beside the file while it is open
      EXPECT_EQ(r.close(), 0);
      // Neither replaced nor made anew where it cannot be written.
      EXPECT_EQ(r.create(path, numbers_def()), recmgr::kStatusAccessDenied);
      if (c.read_only_directory) {
        EXPECT_EQ(r.create(dir + "/fresh.btr", numbers_def()), recmgr::kStatusAccessDenied);
      }
      ASSERT_EQ(r.open(path), 0);
      EXPECT_EQ(r.get(recmgr::kOpGetEqual, 0, le32(3), &out), 0);
      EXPECT_EQ(r.close(), 0);
      EXPECT_EQ(names_in(dir), before);
    });
    chmod(dir.c_str(), 0755);
  }
}

}  // namespace

// A reader without write permission and the file's owner writing at the
// same time: after each of the owner's commits, the reader finds every
// record (a Get Equal of the new one, a walk over all), while the owner
// keeps the file open, after it has closed it, and after so many writes
// that its log was checkpointed into the file.
TEST(RecmgrReadOnly, AReaderSeesWhatTheOwnerCommits) {
  recmgr::set_present(true);
  testsupport::ScratchDir scratch;
  const std::string dir = scratch.file("db");
  const std::string path = dir + "/numbers.btr";
  Client w;
  ASSERT_NO_FATAL_FAILURE(write_three_numbers(w, dir, path));
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);  // as the reader finds it

  // The owner's steps: each adds records and says how many there are.
  struct Step {
    const char* what;
    int last;    // records 1 .. last after the step
    bool close;  // the owner closes the file after it
  } const steps[] = {{"the owner's first commit, the file open", 4, false},
                     {"more commits", 6, false},
                     {"the owner closed the file", 7, true},
                     {"so many records that the log was checkpointed", 3000, true}};
  int to_reader[2], to_owner[2];
  ASSERT_EQ(pipe(to_reader), 0);
  ASSERT_EQ(pipe(to_owner), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(3);
    Client r;
    if (r.open(path) != 0) _exit(4);
    std::string out;
    char go = 0;
    for (std::size_t i = 0; i <= std::size(steps); ++i) {
      if (i > 0 && read(to_reader[0], &go, 1) != 1) _exit(5);
      const int last = i == 0 ? 3 : steps[i - 1].last;
      if (r.get(recmgr::kOpGetEqual, 0, le32(last), &out) != 0 || out != number(last)) _exit(10 + i);
      int seen = 0;
      for (std::int16_t st = r.get(recmgr::kOpGetFirst, 0, &out); st == 0;
           st = r.get(recmgr::kOpGetNext, 0, &out))
        ++seen;
      if (seen != last) _exit(20 + i);
      if (write(to_owner[1], "k", 1) != 1) _exit(6);
    }
    _exit(0);
  }
  close(to_owner[1]);  // a reader that stops ends the owner's reads
  close(to_reader[0]);
  char ok = 0;
  ASSERT_EQ(read(to_owner[0], &ok, 1), 1);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);  // the owner writes (root writes anyway)
  int next = 4;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_EQ(w.open(path), 0);
    for (; next <= step.last; ++next) {
      std::string r = number(next);
      ASSERT_EQ(w.insert(&r), 0);
    }
    if (step.close) {
      ASSERT_EQ(w.close(), 0);
    }
    ASSERT_EQ(write(to_reader[1], "g", 1), 1);
    if (read(to_owner[0], &ok, 1) != 1) break;  // the reader stopped: its exit code says where
  }
  close(to_owner[0]);
  close(to_reader[1]);
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  EXPECT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "10 + step: a record not found, 20 + step: a walk short";
  w.close();
}
