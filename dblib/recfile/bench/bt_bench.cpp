// The library's file layer over the record manager: inserts, Get Equal and
// Get Next over 100,000 records of a class-file-like layout, through the
// slot table (compare with platform_recmgr_bench, which calls the record
// manager and SQLite directly).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dblib/recfile/bt_file.h"
#include "dblib/recfile/bt_ops.h"
#include "testsupport/scratch_dir.h"

namespace {

// Also the divisor in record(), so the generated numbers lie in 0 to 99,999 and never need more
// than the eight digits printed.
constexpr int kRecords = 100000;
constexpr int kRecordLength = 204;

// The benchmark's files live in one temporary directory, removed at exit.
const std::string& scratch() {
  static testsupport::ScratchDir dir;
  return dir.path();
}

// Low byte first: 204 is stored as CC 00, 2048 as 00 08.
void put16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// key 0: int32 record number at 5; key 1: 20-character name (collated,
// duplicates) and an int16 group.
std::vector<std::uint8_t> class_def() {
  // A 16-byte file block, then three 16-byte segment blocks at offsets 16, 32 and 48: 64 bytes in
  // all.
  std::vector<std::uint8_t> b(16 + 3 * 16, 0);
  put16(&b[0], kRecordLength);
  put16(&b[2], 2048);
  put16(&b[4], 2);
  put16(&b[10], 0xC4);
  const int segs[3][4] = {{5, 4, 0x102, 1}, {9, 20, 0x133, 0}, {29, 2, 0x103, 1}};
  for (int i = 0; i < 3; ++i) {
    std::uint8_t* s = &b[16 + 16 * static_cast<std::size_t>(i)];
    put16(s, segs[i][0]);
    put16(s + 2, segs[i][1]);
    put16(s + 4, segs[i][2]);
    s[10] = static_cast<std::uint8_t>(segs[i][3]);
  }
  return b;
}

std::string record(int i) {
  std::string r(kRecordLength, '\0');
  // Segment positions count from 1 and offsets from 0, so position 5 is r[4], 9 is r[8] and 29 is
  // r[28].
  std::memcpy(&r[4], &i, 4);
  char name[21];
  // 7919 shares no factor with 100,000, so every record gets a different name, in an order
  // scattered against the insert order: record 13 gives 102,947 and so "SECURITY 00002947". The
  // largest product, about 792 million, still fits an int.
  std::snprintf(name, sizeof name, "SECURITY %08d", (i * 7919) % kRecords);
  std::memcpy(&r[8], name, std::strlen(name));
  r[28] = static_cast<char>(i % 13);
  return r;
}

int filled(const std::string& name) {
  dblib::bt_init();
  const std::string path = scratch() + "/" + name;
  std::vector<std::uint8_t> def = class_def();
  if (dblib::bt_create(path.c_str(), def.data(), def.size()) != 0) std::abort();
  // bt_create leaves the file closed, so it is opened separately. A failed open gives slot -1,
  // which the first insert refuses, ending the run.
  int slot = dblib::bt_open(path.c_str());
  for (int i = 0; i < kRecords; ++i) {
    std::string r = record(i);
    if (dblib::bt_insert(slot, r.data(), kRecordLength) != 0) std::abort();
  }
  return slot;
}

void BM_BtInsert(benchmark::State& state) {
  // Create and open run inside the loop and count in the time; the two read benchmarks fill their
  // file before timing starts.
  for (auto _ : state) filled("insert.btr");
  dblib::bt_close_all();
  state.counters["ops_per_sec"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BtGetEqual(benchmark::State& state) {
  int slot = filled("equal.btr");
  char out[kRecordLength];
  for (auto _ : state)
    for (int i = 0; i < kRecords; ++i)
      if (dblib::bt_get_equal(slot, 0, out, sizeof out, &i, 4) != 0) std::abort();
  dblib::bt_close_all();
  state.counters["ops_per_sec"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BtGetNext(benchmark::State& state) {
  int slot = filled("next.btr");
  char out[kRecordLength];
  for (auto _ : state) {
    int n = 0;
    for (std::int16_t st = dblib::bt_get_first(slot, 1, out, sizeof out); st == 0;
         st = dblib::bt_get_next(slot, 1, out, sizeof out))
      ++n;
    // The loop ends on any nonzero status, so the count is what tells the end of the file from an
    // earlier failure.
    if (n != kRecords) std::abort();
  }
  dblib::bt_close_all();
  state.counters["ops_per_sec"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_BtInsert)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BtGetEqual)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BtGetNext)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
