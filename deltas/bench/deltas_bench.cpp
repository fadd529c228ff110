// deltas applying delta files to a record-manager class (3100 of the sample
// schema), the program run as the product runs it: 1,000, 10,000 and
// 100,000 new records, 'g' updates and 'k' updates, each with every write
// its own transaction (TESS_RECMGR_GROUP=0, the record manager's behaviour
// for programs that do not ask for grouping) and with the grouped writes
// deltas asks for; and 100,000 new records through deltas against SQLite
// itself inserting the same rows (read back from the file deltas wrote) in
// one transaction with one prepared statement, as a ratio.
//
// A run's time is the program's wall time less that of a run of an empty
// delta file (start-up and shut-down).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "deltas/core/tests/delta_bytes.h"
#include "testsupport/sample_schema.h"
#include "testsupport/scratch_dir.h"

namespace {

using deltatest::DeltaBytes;

constexpr int kNameOffset = 10;

const testsupport::ScratchDir& scratch() {
  static testsupport::ScratchDir dir;
  return dir;
}
std::string work_dir() { return scratch().file("db"); }
std::string file_in(const char* name) { return work_dir() + "/" + name; }

std::string key_of(int i) {
  char k[16];
  std::snprintf(k, sizeof k, "K%08d", i);
  return k;
}

// A bond record of class 3100: its key at 0, its name at 10.
std::string bond(int i) {
  std::string r(104, '\0');
  const std::string k = key_of(i);
  r.replace(0, k.size(), k);
  const std::string name = "Bond number " + std::to_string((i * 7919) % 1000003);
  r.replace(kNameOffset, name.size(), name);
  return r;
}

enum class Kind { NewRecords, Updates, KeyUpdates };
const char* kind_name(Kind k) {
  return k == Kind::NewRecords ? "new records" : k == Kind::Updates ? "'g' updates" : "'k' updates";
}

std::string delta_of(Kind kind, int n) {
  DeltaBytes d;
  d.select(3100);
  for (int i = 0; i < n; ++i) {
    if (kind == Kind::NewRecords) {
      d.add(bond(i));
    } else {
      if (kind == Kind::Updates)
        d.update();
      else
        d.upd_key(key_of(i));
      d.byte(190).i16(kNameOffset).i16(8).raw("patched!");
    }
  }
  return d.bytes;
}

// Runs deltas on the delta file in the work directory; the wall time in
// seconds. grouped false: every write its own transaction.
double run_deltas(const std::string& delta, bool grouped) {
  std::FILE* f = std::fopen(file_in("bench.dlt").c_str(), "wb");
  std::fwrite(delta.data(), 1, delta.size(), f);
  std::fclose(f);
  const std::string cmd =
      "cd '" + work_dir() + "' && env TESS_SCREEN=headless TESS_RECMGR_GROUP=" + (grouped ? "1" : "0") +
      " '" + TESS_BENCH_BUILD_DIR + "/bin/deltas' -nolog -quiet -undelta bench.dlt >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int st = std::system(cmd.c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
    std::fprintf(stderr, "deltas failed (%d)\n", st);
    std::abort();
  }
  return seconds;
}

void remove_class_file() {
  for (const char* s : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file_in("bondrm.btr") + s);
}

// The work directory with the sample schema built; the time of a run of an
// empty delta file (the best of three).
double start_up() {
  static double seconds = [] {
    std::filesystem::create_directories(work_dir());
    if (sampleschema::write_sample_schema(work_dir()) != 0) std::abort();
    run_deltas(DeltaBytes{}.select(3100).bytes, true);  // builds _Schema.btr
    double best = 1e9;
    for (int i = 0; i < 3; ++i) best = std::min(best, run_deltas(DeltaBytes{}.select(3100).bytes, true));
    return best;
  }();
  return seconds;
}

// The class file filled with n records (made once per n, by deltas).
void fill(int n) {
  const std::string kept = scratch().file("filled-" + std::to_string(n) + ".btr");
  if (!std::filesystem::exists(kept)) {
    remove_class_file();
    run_deltas(delta_of(Kind::NewRecords, n), true);
    std::filesystem::copy_file(file_in("bondrm.btr"), kept);
  }
  remove_class_file();
  std::filesystem::copy_file(kept, file_in("bondrm.btr"));
}

struct Result {
  double per_operation = 0;  // seconds of a run
  double grouped = 0;
};
std::map<std::pair<int, int>, Result>& results() {
  static std::map<std::pair<int, int>, Result> r;
  return r;
}
double g_raw_seconds = 0;
double g_deltas_seconds = 0;

void BM_Deltas(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const bool grouped = state.range(2) != 0;
  const double base = start_up();
  const std::string delta = delta_of(kind, n);
  double seconds = 0;
  for (auto _ : state) {
    if (kind == Kind::NewRecords)
      remove_class_file();
    else
      fill(n);
    seconds = std::max(run_deltas(delta, grouped) - base, 1e-6);
    state.SetIterationTime(seconds);
  }
  Result& r = results()[{static_cast<int>(kind), n}];
  (grouped ? r.grouped : r.per_operation) = seconds;
  state.SetLabel(std::string(kind_name(kind)) + (grouped ? ", grouped" : ", per operation"));
  state.counters["us_per_item"] = seconds * 1e6 / n;
}

// The rows and schema of the file deltas wrote, inserted into a new SQLite
// database by SQLite alone.
double raw_sqlite_insert(const std::string& from, const std::string& to) {
  sqlite3* src = nullptr;
  sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr);
  std::vector<std::string> schema;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(src, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY type DESC", -1, &s,
                     nullptr);
  while (sqlite3_step(s) == SQLITE_ROW)
    schema.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  struct Value {
    int type;
    std::int64_t integer;
    std::string blob;
  };
  std::vector<std::vector<Value>> rows;
  sqlite3_prepare_v2(src, "SELECT * FROM records ORDER BY position", -1, &s, nullptr);
  const int columns = sqlite3_column_count(s);
  while (sqlite3_step(s) == SQLITE_ROW) {
    std::vector<Value> row;
    for (int c = 0; c < columns; ++c) {
      Value v{sqlite3_column_type(s, c), sqlite3_column_int64(s, c), {}};
      if (v.type == SQLITE_BLOB)
        v.blob.assign(static_cast<const char*>(sqlite3_column_blob(s, c)),
                      static_cast<std::size_t>(sqlite3_column_bytes(s, c)));
      row.push_back(std::move(v));
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(s);
  sqlite3_close(src);

  for (const char* x : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(to + x);
  sqlite3* db = nullptr;
  sqlite3_open(to.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  for (const std::string& sql : schema) sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  std::string insert = "INSERT INTO records VALUES(?1";
  for (int c = 2; c <= columns; ++c) insert += ", ?" + std::to_string(c);
  insert += ")";
  const auto start = std::chrono::steady_clock::now();
  sqlite3_prepare_v2(db, insert.c_str(), -1, &s, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (const auto& row : rows) {
    for (int c = 0; c < columns; ++c) {
      const Value& v = row[static_cast<std::size_t>(c)];
      if (v.type == SQLITE_BLOB)
        sqlite3_bind_blob(s, c + 1, v.blob.data(), static_cast<int>(v.blob.size()), SQLITE_STATIC);
      else
        sqlite3_bind_int64(s, c + 1, v.integer);
    }
    if (sqlite3_step(s) != SQLITE_DONE) std::abort();
    sqlite3_reset(s);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(s);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sqlite3_close(db);
  return seconds;
}

void BM_NewRecordsAgainstRawSqlite(benchmark::State& state) {
  constexpr int n = 100000;
  const double base = start_up();
  const std::string delta = delta_of(Kind::NewRecords, n);
  for (auto _ : state) {
    remove_class_file();
    const double whole = run_deltas(delta, true);
    g_deltas_seconds = whole - base;
    g_raw_seconds = raw_sqlite_insert(file_in("bondrm.btr"), scratch().file("raw.db"));
    state.SetIterationTime(g_deltas_seconds);
  }
  state.counters["deltas_ms"] = g_deltas_seconds * 1e3;
  state.counters["raw_sqlite_ms"] = g_raw_seconds * 1e3;
  state.counters["ratio"] = g_raw_seconds / g_deltas_seconds;
}

void print_table() {
  std::printf("\nItems through deltas into a record-manager class (us per item, start-up taken off)\n");
  std::printf("%-14s %8s %16s %10s %8s\n", "items", "count", "per operation", "grouped", "faster");
  for (const auto& [key, r] : results()) {
    const int n = key.second;
    std::printf("%-14s %8d %16.1f %10.1f %7.1fx\n", kind_name(static_cast<Kind>(key.first)), n,
                r.per_operation * 1e6 / n, r.grouped * 1e6 / n, r.per_operation / r.grouped);
  }
  if (g_raw_seconds > 0)
    std::printf(
        "\n100,000 new records: deltas %.0f ms, SQLite alone (one transaction, prepared insert) %.0f ms: "
        "deltas runs at %.2fx the speed of raw SQLite\n",
        g_deltas_seconds * 1e3, g_raw_seconds * 1e3, g_raw_seconds / g_deltas_seconds);
}

}  // namespace

BENCHMARK(BM_NewRecordsAgainstRawSqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deltas)
    ->ArgsProduct({{0, 1, 2}, {1000, 10000, 100000}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_table();
  return 0;
}
