// Building an index order over a 200,000-record table, once over unique
// keys and once over a column of heavily duplicated keys (50 distinct
// values, 4,000 records each), side by side: the time of each build and
// the ratio of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "dbase/order/order.h"
#include "dbase/table/table.h"
#include "testsupport/dbf_writer.h"
#include "testsupport/scratch_dir.h"

namespace dbase {

namespace {

constexpr int kRecords = 200000;
constexpr int kDistinctDuplicated = 50;

// Keys in a scattered order: record i holds (i * 7919) mod `distinct`.
std::string make_table(const testsupport::ScratchDir& dir, const char* name, int distinct) {
  testdbf::Table t;
  t.fields = {{"CODE", 'C', 10}, {"AMOUNT", 'N', 10, 2}};
  t.records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "K%07lld", (static_cast<long long>(i) * 7919) % distinct);
    t.records.push_back({false, {code, testdbf::num(i % 1000 * 0.25, 10, 2)}});
  }
  dir.write(name, testdbf::table_bytes(t));
  return dir.file(name);
}

double build_seconds(const testsupport::ScratchDir& dir, const std::string& table_path) {
  DbTable* t = db_open(table_path, 0);
  const auto start = std::chrono::steady_clock::now();
  db_createorder(t, dir.file("code.ndx"), "CODE", 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  db_close(t);
  return seconds;
}

void BM_BuildOrder(benchmark::State& state) {
  testsupport::ScratchDir dir;
  const std::string unique = make_table(dir, "unique.dbf", kRecords);
  const std::string duplicated = make_table(dir, "dups.dbf", kDistinctDuplicated);
  double unique_time = 0, duplicated_time = 0;
  for (auto _ : state) {
    unique_time += build_seconds(dir, unique);
    duplicated_time += build_seconds(dir, duplicated);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["unique_s"] = unique_time / n;
  state.counters["duplicated_s"] = duplicated_time / n;
  state.counters["duplicated_to_unique"] = duplicated_time / unique_time;
}
BENCHMARK(BM_BuildOrder)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

}  // namespace dbase

BENCHMARK_MAIN();
