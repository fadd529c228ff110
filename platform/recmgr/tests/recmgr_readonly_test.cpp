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

namespace {

using recmgr_test::Client;
using recmgr_test::le32;

constexpr uid_t kNobody = 65534;

recmgr_test::FileLayout numbers_def() {
  recmgr_test::FileLayout s;
  s.record_length = 24;
  s.keys = {{{1, 4, recmgr_test::kExt, recmgr::kTypeInteger}}};
  return s;
}

std::string number(int n) {
  std::string r = le32(n) + "record " + std::to_string(n);
  r.resize(24, '\0');
  return r;
}

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// Root writes whatever the permissions say: as root the checks run in a
// child process that has become "nobody".
void as_unprivileged(const std::function<void()>& body) {
  if (geteuid() != 0) {
    body();
    return;
  }
  EXPECT_EXIT(
      {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
        body();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(RecmgrReadOnly, AFileThatCannotBeWrittenOpensForReading) {
  recmgr::set_present(true);
  struct Case {
    const char* what;
    bool read_only_directory;  // else the file itself is read-only
    bool killed_writer;        // a writer killed after its last commit left its log beside the file
  } const cases[] = {{"read-only file", false, false},
                     {"read-only directory", true, false},
                     {"read-only file and a killed writer's log", false, true},
                     {"read-only directory and a killed writer's log", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScratchDir scratch;
    const std::string dir = scratch.file("db");
    std::filesystem::create_directory(dir);
    const std::string path = dir + "/numbers.btr";
    {
      Client w;
      ASSERT_EQ(w.create_open(path, numbers_def()), 0);
      for (int n : {1, 2, 3}) {
        std::string r = number(n);
        ASSERT_EQ(w.insert(&r), 0);
      }
      ASSERT_EQ(w.close(), 0);
    }
    int records = 3;
    if (c.killed_writer) {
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
      if (!c.read_only_directory) {
        EXPECT_EQ(r.create(path, numbers_def()), recmgr::kStatusAccessDenied);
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
