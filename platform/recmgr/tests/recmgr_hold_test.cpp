// Held writes: a run's writes to several files wait for commit_writes and
// land together or not at all; discarded, or never committed by a process
// that ends or is killed, they leave every file as it was, also when the
// process dies between the commits of two files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/recmgr_store.h"
#include "platform/recmgr/tests/recmgr_test_util.h"
#include "testsupport/scratch_dir.h"

namespace {

using recmgr_test::Client;
using recmgr_test::le32;

recmgr_test::FileLayout numbers_def() { return recmgr_test::numbers_layout(16); }

std::string number(std::int32_t n) {
  std::string r = le32(n) + "held";
  r.resize(16, 'x');
  return r;
}

// The numbers a file holds, in key order.
std::vector<std::int32_t> numbers_of(const std::string& path) {
  std::vector<std::int32_t> out;
  Client c;
  if (c.open(path) != 0) return {-1};
  std::string rec;
  for (std::int16_t st = c.get(recmgr::kOpGetFirst, 0, &rec); st == 0;
       st = c.get(recmgr::kOpGetNext, 0, &rec))
    out.push_back(
        static_cast<std::int32_t>(recmgr::get_u32(reinterpret_cast<const std::uint8_t*>(rec.data()))));
  c.close();
  return out;
}

class RecmgrHoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recmgr::set_present(true);
    for (const std::string& p : paths) {
      Client c;
      ASSERT_EQ(c.create_open(p, numbers_def()), 0);
      std::string r = number(1);
      ASSERT_EQ(c.insert(&r), 0);
      ASSERT_EQ(c.close(), 0);
    }
  }
  void TearDown() override {
    recmgr::discard_writes();
    recmgr::hold_writes(false);
    recmgr::store_set_held_commit_hook(nullptr);
    recmgr::set_present(true);
  }
  // Held inserts of 2 and 3 into both files; the first file is closed
  // again before the end.
  void write_held() {
    recmgr::hold_writes(true);
    Client a, b;
    ASSERT_EQ(a.open(paths[0]), 0);
    ASSERT_EQ(b.open(paths[1]), 0);
    for (std::int32_t n : {2, 3}) {
      std::string r = number(n);
      ASSERT_EQ(a.insert(&r), 0);
      r = number(n);
      ASSERT_EQ(b.insert(&r), 0);
    }
    ASSERT_EQ(a.close(), 0);
    b.close();
  }
  bool no_marks() const {
    for (const std::string& p : paths)
      if (std::filesystem::exists(p + "-commit")) return false;
    return true;
  }
  testsupport::ScratchDir dir;
  const std::vector<std::string> paths{dir.file("one.btr"), dir.file("two.btr")};
};

TEST_F(RecmgrHoldTest, CommittedTogether) {
  write_held();
  // Nothing reached the files yet (another process would read 1 only);
  // this process sees its writes.
  EXPECT_EQ(numbers_of(paths[0]), (std::vector<std::int32_t>{1, 2, 3}));
  ASSERT_EQ(recmgr::commit_writes(), 0);
  recmgr::hold_writes(false);
  recmgr::set_present(false);
  recmgr::set_present(true);
  for (const std::string& p : paths) EXPECT_EQ(numbers_of(p), (std::vector<std::int32_t>{1, 2, 3})) << p;
  EXPECT_TRUE(no_marks());
}

TEST_F(RecmgrHoldTest, DiscardedOrNeverCommittedWritesLeaveEveryFile) {
  write_held();
  recmgr::discard_writes();
  for (const std::string& p : paths) EXPECT_EQ(numbers_of(p), (std::vector<std::int32_t>{1})) << p;
  recmgr::hold_writes(false);
  // A process that holds writes and ends without committing them.
  EXPECT_EQ(recmgr_test::run_to_end(
                [&] {
                  write_held();
                  std::exit(0);
                },
                std::chrono::seconds(30)),
            0);
  for (const std::string& p : paths) EXPECT_EQ(numbers_of(p), (std::vector<std::int32_t>{1})) << p;
}

TEST_F(RecmgrHoldTest, KilledBetweenTheCommitsOfTwoFiles) {
  // The child tells once the first file has committed, and waits to be
  // killed before the second.
  const recmgr_test::Killed k = recmgr_test::run_killed(
      [&](int fd) {
        write_held();
        recmgr::store_set_held_commit_hook([fd](int committed) {
          if (committed != 1) return;
          const std::int32_t n = committed;
          if (write(fd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(5);
          for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        });
        recmgr::commit_writes();
        _exit(0);
      },
      1, std::chrono::microseconds(0));
  ASSERT_TRUE(k.by_signal);
  ASSERT_EQ(k.numbers, (std::vector<std::int32_t>{1}));
  EXPECT_FALSE(no_marks());
  // Whichever file is opened first takes both back.
  EXPECT_EQ(numbers_of(paths[1]), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(numbers_of(paths[0]), (std::vector<std::int32_t>{1}));
  EXPECT_TRUE(no_marks());
}

}  // namespace
