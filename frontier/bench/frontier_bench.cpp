// ComputeFrontier over a few hundred random valid inputs (positive definite
// correlations, random bounds): time per frontier (mean, and the median over
// all frontiers timed) and simplex pivots per quadratic-program solve.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "frontier/frontier_setup.h"
#include "frontier/tests/random_inputs.h"

namespace frontier {

namespace {

// The inputs are built on the first call and then shared, so repeated runs of the benchmark time
// the same 300 problems without generating them again.
const std::vector<testinputs::FrontierInputs>& Inputs() {
  static const std::vector<testinputs::FrontierInputs> inputs = [] {
    std::vector<testinputs::FrontierInputs> v;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) v.push_back(testinputs::RandomInputs(seed));
    return v;
  }();
  return inputs;
}

void BM_ComputeFrontier(benchmark::State& state) {
  const auto& inputs = Inputs();
  std::vector<double> times;
  double t[8], W[8 * 7];
  long solves = 0, pivots = 0, failed = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    // Cycles through the inputs, starting over after the last one.
    const testinputs::FrontierInputs& in = inputs[next++ % inputs.size()];
    const auto start = std::chrono::steady_clock::now();
    const int r =
        ComputeFrontier(7, 8, in.mu.data(), in.sd.data(), in.corr.data(), in.lo.data(), in.hi.data(), t, W);
    const auto stop = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(W);
    const double seconds = std::chrono::duration<double>(stop - start).count();
    // Reports just the span between the two clock readings, which keeps the bookkeeping in this
    // loop out of the measured time.
    state.SetIterationTime(seconds);
    times.push_back(seconds);
    solves += frontier_stats.solves;
    pivots += frontier_stats.pivots;
    if (r != kFrontierDone) ++failed;
  }
  std::sort(times.begin(), times.end());
  // With an even number of samples this takes the upper of the two middle ones, such as the third
  // of four. The factor turns seconds into microseconds.
  state.counters["median_us"] = times.empty() ? 0.0 : times[times.size() / 2] * 1e6;
  state.counters["pivots_per_solve"] = solves ? static_cast<double>(pivots) / solves : 0.0;
  state.counters["failure_rate"] =
      state.iterations() ? static_cast<double>(failed) / static_cast<double>(state.iterations()) : 0.0;
}
// UseManualTime is what makes the benchmark use the times passed to SetIterationTime.
BENCHMARK(BM_ComputeFrontier)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

}  // namespace frontier

BENCHMARK_MAIN();
