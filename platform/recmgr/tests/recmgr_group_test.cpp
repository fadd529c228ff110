// Grouped writes: gathered in one transaction per file, seen at once by the
// program's own reads, committed at commit_writes, at Close and at the
// group's bound; a failed write takes back only itself; a writer killed at
// any moment leaves a file that opens and holds every committed record.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <cstdint>
#include <random>
#include <set>
#include <string>

#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/recmgr_store.h"
#include "platform/recmgr/tests/recmgr_test_util.h"
#include "testsupport/committed_rows.h"
#include "testsupport/scratch_dir.h"

namespace {

using recmgr_test::Client;
using recmgr_test::le32;
using testsupport::committed_records;

recmgr_test::FileLayout numbers_def() { return recmgr_test::numbers_layout(32); }

std::string number(std::int32_t n) {
  std::string r = le32(n) + "number " + std::to_string(n);
  r.resize(32, static_cast<char>('a' + n % 26));
  return r;
}

class RecmgrGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recmgr::set_present(true);
    path = dir.file("numbers.btr");
    ASSERT_EQ(c.create_open(path, numbers_def()), 0);
  }
  void TearDown() override {
    c.close();
    recmgr::set_write_grouping(false);
    recmgr::commit_writes();
  }
  void add(std::int32_t n, std::int16_t want = 0) {
    std::string r = number(n);
    ASSERT_EQ(c.insert(&r), want) << n;
  }
  testsupport::ScratchDir dir;
  std::string path;
  Client c;
};

TEST_F(RecmgrGroupTest, WithoutAskingEveryWriteIsCommitted) {
  EXPECT_FALSE(recmgr::write_grouping());
  add(1);
  add(2);
  EXPECT_EQ(committed_records(path), 2);
}

TEST_F(RecmgrGroupTest, GroupedWritesAreSeenAtOnceAndCommittedTogether) {
  recmgr::set_write_grouping(true);
  ASSERT_TRUE(recmgr::write_grouping());
  for (int n = 1; n <= 5; ++n) add(n);
  add(3, recmgr::kStatusDuplicateKey);  // takes back only itself
  std::string out;
  ASSERT_EQ(c.get(recmgr::kOpGetEqual, 0, le32(4), &out), 0);
  ASSERT_EQ(c.update(number(40).replace(0, 4, le32(4))), 0);
  ASSERT_EQ(c.get(recmgr::kOpGetEqual, 0, le32(5), &out), 0);
  ASSERT_EQ(c.remove(), 0);
  // The program's own reads, through this open and another one, see it all.
  Client other;
  ASSERT_EQ(other.open(path), 0);
  int seen = 0;
  for (std::int16_t st = other.get(recmgr::kOpGetFirst, 0, &out); st == 0;
       st = other.get(recmgr::kOpGetNext, 0, &out))
    ++seen;
  EXPECT_EQ(seen, 4);
  EXPECT_EQ(committed_records(path), 0);  // nothing committed yet
  EXPECT_EQ(recmgr::commit_writes(), 0);
  EXPECT_EQ(committed_records(path), 4);
  // A close commits too.
  add(6);
  EXPECT_EQ(committed_records(path), 4);
  ASSERT_EQ(other.close(), 0);
  EXPECT_EQ(committed_records(path), 5);
  add(7);
  EXPECT_EQ(committed_records(path), 5);
  ASSERT_EQ(c.close(), 0);
  EXPECT_EQ(committed_records(path), 6);
  ASSERT_EQ(c.open(path), 0);
}

TEST_F(RecmgrGroupTest, AGroupIsCommittedAtItsBound) {
  recmgr::set_write_grouping(true);
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < recmgr::kGroupWrites - 1; ++n) add(n);
  const int before_bound = committed_records(path);
  add(recmgr::kGroupWrites);
  const int at_bound = committed_records(path);
  // The count bound is seen only where the writes come faster than the
  // time bound (a build with sanitizers may be slower: then the timer
  // commits first).
  if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(recmgr::kGroupMilliseconds)) {
    EXPECT_EQ(before_bound, 0);
    EXPECT_EQ(at_bound, recmgr::kGroupWrites);
  }
  usleep(recmgr::kGroupMilliseconds * 1000 + 100000);
  ASSERT_EQ(committed_records(path), recmgr::kGroupWrites);
  add(-1);
  EXPECT_EQ(committed_records(path), recmgr::kGroupWrites);
  // The time bound commits the group by itself, while the program makes
  // no call.
  usleep(recmgr::kGroupMilliseconds * 1000 + 100000);
  EXPECT_EQ(committed_records(path), recmgr::kGroupWrites + 1);
  add(-2);
  EXPECT_EQ(committed_records(path), recmgr::kGroupWrites + 1);
  usleep(recmgr::kGroupMilliseconds * 1000 + 100000);
  EXPECT_EQ(committed_records(path), recmgr::kGroupWrites + 2);
}

// A grouped writer that pauses (it waits for a key, or computes) after a
// write: another process's write to the same file goes through once the
// paused group reaches its time bound, and finds the paused writer's
// record committed.
TEST(RecmgrGroupTwoProcesses, APausedGroupedWriterDoesNotHoldUpAnotherProcess) {
  recmgr::set_present(true);
  testsupport::ScratchDir dir;
  const std::string path = dir.file("shared.btr");
  {
    Client c;
    ASSERT_EQ(c.create(path, numbers_def()), 0);
  }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    recmgr::set_write_grouping(true);
    Client w;
    std::string r = number(1);
    if (w.open(path) != 0 || w.insert(&r) != 0) _exit(2);
    if (write(ready[1], "w", 1) != 1) _exit(3);
    sleep(4);  // the pause: no call, the group open
    _exit(0);
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  Client other;
  ASSERT_EQ(other.open(path), 0);
  const auto start = std::chrono::steady_clock::now();
  std::string r = number(2);
  EXPECT_EQ(other.insert(&r), 0);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::milliseconds(recmgr::kGroupMilliseconds + 1000));
  std::string out;
  EXPECT_EQ(other.get(recmgr::kOpGetEqual, 0, le32(1), &out), 0);
  EXPECT_EQ(other.close(), 0);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(committed_records(path), 2);
}

// A process forked while the parent holds a file with an open group: the
// file is the parent's. The child's handles to it are closed, its own open
// of the path sees only what was committed, and its exit neither waits for
// the parent's timer nor touches the parent's open writes.
TEST_F(RecmgrGroupTest, AProcessForkedWhileAGroupIsOpenLeavesTheParentsFileAlone) {
  recmgr::set_write_grouping(true);
  add(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the timer waits for the bound
  const auto child = [&] {
    std::string out;
    if (c.get(recmgr::kOpGetFirst, 0, &out) != recmgr::kStatusFileNotOpen) std::exit(3);
    Client own;
    if (own.open(path) != 0) std::exit(4);
    std::exit(own.get(recmgr::kOpGetFirst, 0, &out) == recmgr::kStatusEndOfFile ? 0 : 5);
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(recmgr_test::run_to_end(child, std::chrono::seconds(20)), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The parent's group is whole: it commits and holds the record.
  ASSERT_EQ(recmgr::commit_writes(), 0);
  EXPECT_EQ(committed_records(path), 1);
}

TEST_F(RecmgrGroupTest, TheSettingKeepsEveryWriteItsOwnTransaction) {
  setenv("TESS_RECMGR_GROUP", "0", 1);
  recmgr::set_write_grouping(true);
  unsetenv("TESS_RECMGR_GROUP");
  EXPECT_FALSE(recmgr::write_grouping());
  add(1);
  EXPECT_EQ(committed_records(path), 1);
}

// The child inserts with grouped writes and reports every number whose
// commit it saw succeed; it is killed at a random moment.
[[noreturn]] void insert_grouped(const std::string& path, std::int32_t first, int fd) {
  recmgr::set_write_grouping(true);
  Client w;
  if (w.open(path) != 0) _exit(2);
  for (std::int32_t n = first;; ++n) {
    std::string r = number(n);
    if (w.insert(&r) != 0) _exit(3);
    if (n % 97 == 0) {
      if (recmgr::commit_writes() != 0) _exit(4);
      if (write(fd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(5);
    }
  }
}

TEST(RecmgrGroupCrash, AKilledGroupedWriterLeavesEveryCommittedRecord) {
  recmgr::set_present(true);
  testsupport::ScratchDir dir;
  const std::string path = dir.file("killed.btr");
  {
    Client c;
    ASSERT_EQ(c.create(path, numbers_def()), 0);
  }
  std::mt19937 rng(20240611);
  std::int32_t next = 1;
  std::int32_t committed = 0;  // every number up to it was committed
  for (int round = 0; round < 12; ++round) {
    const recmgr_test::Killed k = recmgr_test::run_killed([&](int fd) { insert_grouped(path, next, fd); }, 0,
                                                          std::chrono::microseconds(2000 + rng() % 60000));
    if (!k.numbers.empty()) committed = k.numbers.back();

    Client c;
    ASSERT_EQ(c.open(path), 0) << "round " << round;
    std::set<std::int32_t> stored;
    std::string out;
    for (std::int16_t st = c.get(recmgr::kOpGetFirst, 0, &out); st == 0;
         st = c.get(recmgr::kOpGetNext, 0, &out)) {
      const auto id =
          static_cast<std::int32_t>(recmgr::get_u32(reinterpret_cast<const std::uint8_t*>(out.data())));
      ASSERT_EQ(out, number(id));  // no half-written record
      stored.insert(id);
    }
    ASSERT_EQ(c.close(), 0);
    // Every record up to the last committed one is there, and what is there
    // is whole numbers from 1 on, without a gap.
    for (std::int32_t id = 1; id <= committed; ++id)
      ASSERT_TRUE(stored.count(id)) << id << " lost, round " << round;
    if (!stored.empty()) {
      EXPECT_EQ(*stored.begin(), 1);
      EXPECT_EQ(static_cast<std::int32_t>(stored.size()), *stored.rbegin());
      next = *stored.rbegin() + 1;
    }
  }
  EXPECT_GT(committed, 0);
}

}  // namespace
