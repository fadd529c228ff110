// Record manager throughput over 100,000 records of a class-file-like
// layout (4-byte prefix, a record number, a 20-character name, a 16-bit
// group, payload), beside the same work done directly on SQLite with
// prepared statements; and the cost of each journal setting per insert.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/recmgr_store.h"
#include "platform/recmgr/tests/recmgr_test_util.h"
#include "testsupport/scratch_dir.h"

namespace {

constexpr int kRecords = 100000;
// The number takes bytes 4 to 7, the name 8 to 27 and the group 28 to 29; the other bytes stay
// zero.
constexpr int kRecordLength = 204;

// The benchmark's files live in one temporary directory, removed at exit.
const std::string& scratch() {
  // Made at the first call and removed at normal exit; std::abort skips the removal.
  static testsupport::ScratchDir dir;
  return dir.path();
}

recmgr_test::FileLayout class_def() {
  using namespace recmgr_test;
  FileLayout s;
  s.record_length = kRecordLength;
  s.file_flags = 0xC4;
  // Key positions count from 1, so 5, 9 and 29 are offsets 4, 8 and 28 in record(). Key 0 is the
  // number; key 1 joins the name and the group as two segments.
  s.keys = {{{5, 4, kExt, recmgr::kTypeInteger}},
            {{9, 20, kExt | kMod | kDup | kAcs, recmgr::kTypeString},
             {29, 2, kExt | kMod | kDup, recmgr::kTypeInteger}}};
  return s;
}

std::string record(int i) {
  std::string r(kRecordLength, '\0');
  recmgr::put_u32(reinterpret_cast<std::uint8_t*>(&r[4]), static_cast<std::uint32_t>(i));
  char name[21];
  // 7919 and 100000 share no factor, so all names differ and come in scattered order: 0 gives 0, 1
  // gives 7919, 13 gives 2947. The text is 17 characters long; the last three bytes of the field
  // stay zero.
  std::snprintf(name, sizeof name, "SECURITY %08d", (i * 7919) % kRecords);
  std::memcpy(&r[8], name, std::strlen(name));
  recmgr::put_u16(reinterpret_cast<std::uint8_t*>(&r[28]), static_cast<std::uint16_t>(i % 13));
  return r;
}

void remove_db(const std::string& p) {
  // The side files must go with the database, or SQLite could find a log that belongs to an older
  // one. Removing a file that is not there is no error.
  for (const char* s : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(p + s);
}

// Fills a record-manager file; returns it open in the client.
void fill(recmgr_test::Client& c, const std::string& path, int n) {
  c.create(path, class_def());
  c.open(path);
  for (int i = 0; i < n; ++i) {
    std::string r = record(i);
    // A failed insert ends the program, so no rate is reported for incomplete work.
    if (c.insert(&r) != 0) std::abort();
  }
}

void BM_RecmgrInsert(benchmark::State& state) {
  const std::string path = scratch() + "/insert.btr";
  // The timed part includes creating, opening and closing the file, not just the inserts.
  for (auto _ : state) {
    recmgr_test::Client c;
    fill(c, path, kRecords);
    c.close();
  }
  // The counter is multiplied by the iterations and divided by the time, which gives records per
  // second.
  state.counters["ops_per_sec"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RecmgrGetEqual(benchmark::State& state) {
  const std::string path = scratch() + "/equal.btr";
  recmgr_test::Client c;
  // Filled before the timed loop, so the inserts do not count.
  fill(c, path, kRecords);
  std::string out;
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      // Bytes 4 to 7 are the value of key 0. Building the record is part of the measured time here
      // and in the SQLite counterpart.
      if (c.get(recmgr::kOpGetEqual, 0, record(i).substr(4, 4), &out) != 0) std::abort();
    }
  }
  state.counters["ops_per_sec"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
  c.close();
}

// A walk over the second key (20 characters and a group, duplicates),
// with one data buffer as the database library keeps one.
void BM_RecmgrGetNext(benchmark::State& state) {
  const std::string path = scratch() + "/next.btr";
  recmgr_test::Client c;
  fill(c, path, kRecords);
  std::vector<std::uint8_t> buf(4096);
  for (auto _ : state) {
    int n = 0;
    for (std::uint16_t op = recmgr::kOpGetFirst;; op = recmgr::kOpGetNext) {
      std::uint16_t length = static_cast<std::uint16_t>(buf.size());
      if (recmgr::call(op, c.pb, buf.data(), &length, c.key, 1) != 0) break;
      ++n;
    }
    if (n != kRecords) std::abort();
  }
  benchmark::DoNotOptimize(buf.data());
  state.counters["ops_per_sec"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
  c.close();
}

// The same work on SQLite directly: one table, the same key columns and
// indexes, one transaction per insert, the same journal setting.
struct Direct {
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  explicit Direct(const std::string& path) {
    // Must come before the open: with an old database in place, creating the table would fail and
    // the old rows would collide with the new.
    remove_db(path);
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(
        db,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
        "CREATE TABLE records(position INTEGER PRIMARY KEY, data BLOB, k0 BLOB, k1 BLOB, s1 INTEGER);"
        "CREATE UNIQUE INDEX key0 ON records(k0); CREATE INDEX key1 ON records(k1, s1);",
        nullptr, nullptr, nullptr);
    // Needs the table to exist already. Parameter 1 is used twice, as the position and as s1,
    // which orders records whose k1 is equal.
    sqlite3_prepare_v2(db, "INSERT INTO records VALUES(?1, ?2, ?3, ?4, ?1)", -1, &insert, nullptr);
  }
  ~Direct() {
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
  void fill(int n) {
    for (int i = 0; i < n; ++i) {
      std::string r = record(i);
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      // Positions start at 1, so record 0 is stored at 1.
      sqlite3_bind_int64(insert, 1, i + 1);
      sqlite3_bind_blob(insert, 2, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
      sqlite3_bind_blob(insert, 3, r.data() + 4, 4, SQLITE_TRANSIENT);
      // 22 bytes: the 20 of the name and the 2 of the group, which lie side by side.
      sqlite3_bind_blob(insert, 4, r.data() + 8, 22, SQLITE_TRANSIENT);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      // Makes the statement ready for the next binding and ends its use before the commit.
      sqlite3_reset(insert);
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
  }
};

void BM_SqliteInsert(benchmark::State& state) {
  for (auto _ : state) {
    // Built inside the loop, so creating the table and closing the database are timed, as they are
    // for the record manager.
    Direct d(scratch() + "/direct-insert.db");
    d.fill(kRecords);
  }
  state.counters["ops_per_sec"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SqliteGetEqual(benchmark::State& state) {
  Direct d(scratch() + "/direct-equal.db");
  d.fill(kRecords);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(d.db, "SELECT position, data FROM records WHERE k0 = ?1", -1, &s, nullptr);
  char buf[4096];
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      std::string r = record(i);
      sqlite3_bind_blob(s, 1, r.data() + 4, 4, SQLITE_TRANSIENT);
      if (sqlite3_step(s) != SQLITE_ROW) std::abort();
      // The blob pointer is valid until the reset, so the copy must come first. A record of 204
      // bytes fits the buffer easily.
      std::memcpy(buf, sqlite3_column_blob(s, 1), static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
      sqlite3_reset(s);
    }
  }
  // Keeps the compiler from dropping copies whose result is never used.
  benchmark::DoNotOptimize(buf);
  // Must precede the end of d, whose destructor closes the connection.
  sqlite3_finalize(s);
  state.counters["ops_per_sec"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}

// One statement stepped over the rows in the order of the second key: the
// speed a walk of Get Next calls is measured against.
void BM_SqliteGetNext(benchmark::State& state) {
  Direct d(scratch() + "/direct-next.db");
  d.fill(kRecords);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(d.db, "SELECT position, data, k1, s1 FROM records ORDER BY k1, s1", -1, &s, nullptr);
  char buf[4096];
  for (auto _ : state) {
    int n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::memcpy(buf, sqlite3_column_blob(s, 1), static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
      ++n;
    }
    sqlite3_reset(s);
    if (n != kRecords) std::abort();
  }
  benchmark::DoNotOptimize(buf);
  sqlite3_finalize(s);
  state.counters["ops_per_sec"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}

// Inserts per second under each journal setting (fewer records: the
// settings that wait for the disk are slow).
void BM_RecmgrInsertJournal(benchmark::State& state) {
  const int n = 2000;
  // Set before the client opens the file. The argument, 0 to 3, is both the enum value and the
  // index of the label, so the two orders must agree.
  recmgr::set_journal(static_cast<recmgr::Journal>(state.range(0)));
  const char* names[] = {"wal+normal", "wal+full", "rollback+normal", "rollback+full"};
  state.SetLabel(names[state.range(0)]);
  const std::string path = scratch() + "/journal.btr";
  for (auto _ : state) {
    recmgr_test::Client c;
    fill(c, path, n);
    c.close();
  }
  // The setting outlasts this function, so it is put back for whatever runs next.
  recmgr::set_journal(recmgr::Journal::WalNormal);
  state.counters["ops_per_sec"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_RecmgrInsert)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInsert)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecmgrGetEqual)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteGetEqual)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecmgrGetNext)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteGetNext)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecmgrInsertJournal)
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
