// Reading every field of every record of a 100,000-record table through
// db_go and db_fieldval, beside a plain sequential read of the same file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "dbase/table/field.h"
#include "dbase/table/table.h"
#include "platform/dos/dos_file.h"
#include "testsupport/dbf_writer.h"
#include "testsupport/scratch_dir.h"

namespace dbase {

namespace {

constexpr int kRecords = 100000;

// Each row follows from its index alone, so every call yields the same data. The last symbol,
// S99999, takes 6 of its field's 8 characters.
std::string make_table(const testsupport::ScratchDir& dir) {
  testdbf::Table t;
  t.fields = {{"SYMBOL", 'C', 8},    {"NAME", 'C', 30},  {"SHARES", 'N', 12, 3},
              {"PRICE", 'N', 10, 4}, {"BOUGHT", 'D', 8}, {"HELD", 'L', 1}};
  t.records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    char symbol[16], name[40];
    std::snprintf(symbol, sizeof symbol, "S%d", i);
    std::snprintf(name, sizeof name, "Security number %d", i);
    // The flag is true for every fiftieth row, 2,000 in all. Days stay within 1 to 28, so each
    // date exists in whichever month it falls.
    t.records.push_back({i % 50 == 0,
                         {symbol, name, testdbf::num(i * 1.25, 12, 3), testdbf::num(10.0 + i % 97, 10, 4),
                          testdbf::date(1980 + i % 40, 1 + i % 12, 1 + i % 28), i % 2 ? "T" : "F"}});
  }
  dir.write("bench.dbf", testdbf::table_bytes(t));
  return dir.file("bench.dbf");
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadTable(benchmark::State& state) {
  testsupport::ScratchDir dir;
  // Built ahead of the timed loop, so creating the table counts in neither total.
  const std::string path = make_table(dir);
  double table_time = 0, plain_time = 0;
  std::int64_t checksum = 0;
  std::vector<char> buf(1 << 16);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    DbTable* t = db_open(path, 0);
    const int fields = db_fields(t);
    // There is no initial move: the loop relies on db_open leaving the table on a record, and ends
    // once a step changes the state.
    for (; t->state == kDbOnRecord; db_go(t, 1, kDbGoRelative)) {
      checksum += db_deleted(t);
      for (int f = 0; f < fields; ++f) checksum += db_fieldval(t, f, 0)->type;
    }
    db_close(t);
    table_time += seconds_since(start);

    start = std::chrono::steady_clock::now();
    dos::Handle h = -1;
    dos::open(path, dos::Access::Read, &h);
    std::size_t got = 0;
    // A read that does not fill the 65,536-byte buffer ends the loop. When the file size is an
    // exact multiple of that, a further read of 0 bytes does.
    do {
      dos::read(h, buf.data(), buf.size(), &got);
      checksum += static_cast<std::int64_t>(got);
    } while (got == buf.size());
    dos::close(h);
    plain_time += seconds_since(start);
  }
  benchmark::DoNotOptimize(checksum);
  // Both times are sums over all iterations, so the count is scaled likewise: 10 iterations make
  // 1,000,000 records, and 2 seconds then give 500,000 per second.
  const double records = static_cast<double>(kRecords) * static_cast<double>(state.iterations());
  state.counters["table_records_per_s"] = records / table_time;
  state.counters["plain_records_per_s"] = records / plain_time;
  state.counters["table_to_plain_time_ratio"] = table_time / plain_time;
}
BENCHMARK(BM_ReadTable)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace dbase

BENCHMARK_MAIN();
