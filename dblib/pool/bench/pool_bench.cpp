// A steady mixed workload on one pool (allocate, lock, unlock, free) against
// plain malloc/free of the same sizes in the same run; the counters give
// nanoseconds per operation of each and their ratio, once with a pool large
// enough for the working set and once with one that must swap.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/pool/pool_reset.h"
#include "dblib/pool/swap_file.h"

namespace {

using namespace dblib;

constexpr int kIds = 64;
constexpr int kOpsPerRound = 4096;

struct Op {
  int kind;  // 0 allocate, 1 lock/touch/unlock, 2 free
  int id;
  std::uint32_t size;
};

std::vector<Op> make_ops() {
  std::vector<Op> ops;
  std::uint32_t x = 12345;
  auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return (x >> 16) & 0x7FFF;
  };
  for (int i = 0; i < kOpsPerRound; ++i) {
    std::uint32_t r = next() % 10;
    int kind = r < 4 ? 0 : r < 8 ? 1 : 2;
    ops.push_back(Op{kind, static_cast<int>(next() % kIds), 16 + next() % 385});
  }
  return ops;
}

double run_pool(Chunk* c, const std::vector<Op>& ops) {
  auto t0 = std::chrono::steady_clock::now();
  for (const Op& op : ops) {
    if (op.kind == 0) {
      std::uint8_t* p = alloc_chunk_units(c, op.id, op.size);
      if (p) p[0] = static_cast<std::uint8_t>(op.id);
    } else if (op.kind == 1) {
      if (std::uint8_t* p = lock_chunk(c, op.id)) {
        benchmark::DoNotOptimize(p[0]);
        unlock_chunk(c, op.id);
      }
    } else {
      free_chunk(c, op.id);
    }
  }
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

double run_malloc(std::vector<std::uint8_t*>& blocks, const std::vector<Op>& ops) {
  auto t0 = std::chrono::steady_clock::now();
  for (const Op& op : ops) {
    std::uint8_t*& b = blocks[static_cast<std::size_t>(op.id)];
    if (op.kind == 0) {
      std::free(b);
      b = static_cast<std::uint8_t*>(std::malloc(op.size));
      if (b) b[0] = static_cast<std::uint8_t>(op.id);
    } else if (op.kind == 1) {
      if (b) benchmark::DoNotOptimize(b[0]);
    } else {
      std::free(b);
      b = nullptr;
    }
  }
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void mixed_workload(benchmark::State& state) {
  const std::uint32_t pool_bytes = static_cast<std::uint32_t>(state.range(0));
  reset_pool_library();
  reset_library_settings();
  library_settings().quiet_alloc = 1;
  std::string dir =
      (std::filesystem::temp_directory_path() / ("pool-bench-" + std::to_string(pool_bytes))).string();
  std::filesystem::create_directories(dir);
  library_settings().swap_file_name = dir + "/bench.tmp";
  Chunk* c = create_chunk("Bench", pool_bytes);
  std::vector<std::uint8_t*> blocks(kIds, nullptr);
  const std::vector<Op> ops = make_ops();
  double pool_ns = 0, malloc_ns = 0;
  for (auto _ : state) {
    pool_ns += run_pool(c, ops);
    malloc_ns += run_malloc(blocks, ops);
  }
  double n = static_cast<double>(state.iterations()) * kOpsPerRound;
  state.counters["pool_ns_op"] = pool_ns / n;
  state.counters["malloc_ns_op"] = malloc_ns / n;
  state.counters["ratio"] = malloc_ns > 0 ? pool_ns / malloc_ns : 0;
  state.counters["swap_outs"] = chunk_swap_outs(c);
  for (auto* b : blocks) std::free(b);
  close_chunk(c);
  close_swap_file();
  std::filesystem::remove_all(dir);
}

// 64 KB holds the whole working set (64 ids of up to 400 bytes); 8 KB does
// not, so allocations compact and swap.
BENCHMARK(mixed_workload)->Arg(65536)->Name("pool_vs_malloc/no_swap");
BENCHMARK(mixed_workload)->Arg(8192)->Name("pool_vs_malloc/with_swap");

}  // namespace

BENCHMARK_MAIN();
