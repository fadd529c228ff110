// deltas killed (SIGKILL) at random moments while it applies a delta file
// to two flat classes and a record-manager class: afterwards every
// record-manager file is whole and holds a prefix of the run's new records
// (what was committed), every flat class is either its old or its new self,
// and the next run works. A run that ended by itself ended with 0 and left
// every class new.
//
// The child is started and killed by RunKilled below, which takes a
// command line, a directory and a delay; a harness shared by the kill tests
// of all programs can take its place without changing the checks.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "deltas/core/tests/delta_bytes.h"
#include "testsupport/child_wait.h"
#include "testsupport/committed_rows.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/test_paths.h"

using namespace deltatest;

namespace {

namespace fs = std::filesystem;

struct Outcome {
  bool killed = false;
  int exit_code = -1;
};

// Runs the program with args in dir (headless, quiet) and kills it after
// `delay` unless it ended first.
Outcome RunKilled(const std::vector<std::string>& args, const std::string& dir,
                  std::chrono::microseconds delay) {
  const std::string program = testsupport::build_dir() + "/bin/deltas";
  std::fflush(nullptr);  // the child must not write out the parent's buffers
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    setenv("TESS_SCREEN", "headless", 1);
    unsetenv("TESS_KEYS");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execv(program.c_str(), argv.data());
    _exit(121);
  }
  Outcome out;
  if (pid < 0) return out;
  const testsupport::ChildEnd end = testsupport::wait_or_kill(pid, delay);
  out.killed = !end.ended_itself && WIFSIGNALED(end.status);
  out.exit_code = WIFEXITED(end.status) ? WEXITSTATUS(end.status) : -1;
  return out;
}

std::string key_of(int i) { return "K" + std::to_string(100000 + i); }

std::string bond_rm(int i) { return record_with(104, {{0, key_of(i)}, {10, "bond " + std::to_string(i)}}); }

std::string numbered(std::size_t length, int number, const std::string& name) {
  std::string r = record_with(length, {{2, name}});
  r[0] = static_cast<char>(number & 0xFF);
  r[1] = static_cast<char>(number >> 8);
  return r;
}

// The keys of the record-manager class's records in the order they were
// stored.
std::vector<std::string> stored_keys(const std::string& path) {
  std::vector<std::string> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT data FROM records ORDER BY position", -1, &s, nullptr) == SQLITE_OK)
      while (sqlite3_step(s) == SQLITE_ROW) {
        const char* data = static_cast<const char*>(sqlite3_column_blob(s, 0));
        out.emplace_back(data + 4, 7);  // behind the instance prefix
      }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

void copy_dir(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

TEST(DeltasKill, EveryFileIsWholeAndEveryFlatClassOldOrNew) {
  testsupport::ScratchDir scratch;
  const std::string base = scratch.file("base");
  fs::create_directory(base);
  ASSERT_EQ(
      std::system(
          ("'" + testsupport::build_dir() + "/bin/make_sample_schema' '" + base + "' >/dev/null").c_str()),
      0);
  // The old state: 300 bonds (flat 3090), 100 misc records (flat 3112) and
  // 300 record-manager bonds (3100).
  constexpr int kOld = 300, kNew = 1500;
  DeltaBytes setup;
  setup.select(3090);
  for (int i = 1; i <= kOld; ++i) setup.add(numbered(64, i, "bond " + std::to_string(i)));
  setup.select(3112);
  for (int i = 1; i <= 100; ++i) setup.add(numbered(48, i, "misc"));
  setup.select(3100);
  for (int i = 0; i < kOld; ++i) setup.add(bond_rm(i));
  scratch.write("base/setup.dlt", setup.bytes);
  ASSERT_EQ(RunKilled({"-quiet", "-undelta", "setup.dlt"}, base, std::chrono::seconds(60)).exit_code, 0);
  fs::remove(base + "/deltas.log");

  // The run: every flat bond patched and 200 added, the record-manager class
  // given 1,500 more, the misc records patched.
  DeltaBytes run;
  run.select(3090);
  for (int i = 1; i <= kOld; ++i) run.update().byte(190).i16(2).i16(7).raw("patched");
  for (int i = kOld + 1; i <= kOld + 200; ++i) run.add(numbered(64, i, "new bond"));
  run.select(3100);
  for (int i = kOld; i < kOld + kNew; ++i) run.add(bond_rm(i));
  run.select(3112);
  for (int i = 1; i <= 100; ++i) run.update().byte(190).i16(2).i16(4).raw("next");
  scratch.write("base/run.dlt", run.bytes);
  scratch.write("base/after.dlt", DeltaBytes{}.select(3090).update().select(3100).add(bond_rm(99999)).bytes);
  const std::vector<std::string> args = {"-quiet", "-undelta", "run.dlt"};

  // The new state, from a run that is not killed; its time bounds the delays.
  const std::string whole = scratch.file("whole");
  copy_dir(base, whole);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunKilled(args, whole, std::chrono::seconds(60)).exit_code, 0);
  const auto took =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  const std::string old_bond = scratch.read("base/bond.dat"), new_bond = scratch.read("whole/bond.dat");
  const std::string old_misc = scratch.read("base/misc.dat"), new_misc = scratch.read("whole/misc.dat");
  ASSERT_NE(old_bond, new_bond);
  ASSERT_NE(old_misc, new_misc);
  ASSERT_EQ(testsupport::committed_records(whole + "/bondrm.btr"), kOld + kNew);
  std::vector<std::string> all_keys;
  for (int i = 0; i < kOld + kNew; ++i) all_keys.push_back(key_of(i));

  std::mt19937 rng(4711);
  int killed = 0;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string dir = scratch.file("round");
    copy_dir(base, dir);
    const auto delay = std::chrono::microseconds(rng() % static_cast<unsigned>(took.count() * 11 / 10 + 1));
    const Outcome o = RunKilled(args, dir, delay);
    killed += o.killed;
    if (!o.killed) {
      ASSERT_EQ(o.exit_code, 0);
    }
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() == ".btr") {
        EXPECT_EQ(testsupport::integrity_of(e.path().string()), "ok") << e.path();
      }
    }
    const std::string bond = scratch.read("round/bond.dat"), misc = scratch.read("round/misc.dat");
    EXPECT_TRUE(bond == old_bond || bond == new_bond);
    EXPECT_TRUE(misc == old_misc || misc == new_misc);
    const std::vector<std::string> keys = stored_keys(dir + "/bondrm.btr");
    ASSERT_GE(keys.size(), static_cast<std::size_t>(kOld));
    ASSERT_LE(keys.size(), all_keys.size());
    EXPECT_TRUE(std::equal(keys.begin(), keys.end(), all_keys.begin()));  // a prefix of the run's records
    if (!o.killed) {
      EXPECT_EQ(bond, new_bond);
      EXPECT_EQ(misc, new_misc);
      EXPECT_EQ(keys.size(), all_keys.size());
    }
    // The next run opens every file and works.
    EXPECT_EQ(RunKilled({"-quiet", "-undelta", "after.dlt"}, dir, std::chrono::seconds(60)).exit_code, 0);
  }
  EXPECT_GT(killed, 0);
}

}  // namespace
