#include "frontier/frontier_main.h"

#include <cmath>
#include <new>

#include "frontier/frontier_files.h"
#include "frontier/frontier_setup.h"
#include "frontier/portfolio_value.h"
#include "frontier/resample.h"
#include "platform/dos/dos_file.h"

namespace frontier {

namespace {

namespace fmt = frontier_format;
constexpr int kN = fmt::kClasses;
constexpr int kM = fmt::kComputedPoints;

// The run once both files are open; the caller closes them.
int RunFrontier(dos::Handle in, dos::Handle out) {
  double lower[kN], upper[kN], returns[kN], std_devs[kN], corr[kN * kN];
  const int read = ReadFrontierInput(in, lower, upper, returns, std_devs, corr);
  if (read != 0) return read;

  // Returns, deviations and the correlations that are read must be numbers
  // before any arithmetic is done with them; a deviation below zero would
  // act as a sign flip of the class's correlations.
  for (int i = 0; i < kN; ++i)
    if (!std::isfinite(returns[i]) || !std::isfinite(std_devs[i]) || std_devs[i] < 0.0)
      return kExitNoFrontier;
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j)
      if (i != j && !std::isfinite(corr[i * kN + j])) return kExitNoFrontier;

  double std_devs_percent[kN];
  for (int i = 0; i < kN; ++i) std_devs_percent[i] = std_devs[i] * 100.0;

  double targets[kM], weights[kM * kN];
  const int computed = ComputeFrontier(kN, kM, returns, std_devs, corr, lower, upper, targets, weights);
  if (computed == kFrontierBadBounds) return kExitBoundsOrSize;
  if (computed != kFrontierDone) return kExitNoFrontier;

  FrontierRecord points[kM];
  for (int k = 0; k < kM; ++k) {
    float single[kN];
    for (int i = 0; i < kN; ++i) {
      points[k].weights[i] = weights[k * kN + i];
      single[i] = static_cast<float>(weights[k * kN + i]);
    }
    points[k].expected_return = PortfolioReturn(single, returns);
    points[k].risk = static_cast<double>(PortfolioRisk(single, std_devs_percent, corr)) * 0.01;
    // Bounds far beyond a whole portfolio can give weights that a single
    // does not hold, and a return or risk that is no number: no frontier
    // the product could read.
    bool finite = std::isfinite(points[k].expected_return) && std::isfinite(points[k].risk);
    for (int i = 0; i < kN; ++i) finite = finite && std::isfinite(single[i]);
    if (!finite) return kExitNoFrontier;
  }

  static FrontierTable table;
  std::int32_t count = 0;
  ClearFrontierTable(table);
  if (!ResampleFrontier(points, table, kM, &count)) return kExitBoundsOrSize;
  if (WriteFrontierOutput(out, table, static_cast<std::uint16_t>(count)) != 0) return kExitWrite;
  return kExitDone;
}

}  // namespace

int FrontierMain(int argc, const char* const* argv) {
  if (argc < 3) return kExitUsage;
  dos::Handle in = -1, out = -1;
  if (dos::open(argv[1], dos::Access::Read, &in) != dos::kOk) return kExitOpen;
  if (dos::create(argv[2], &out) != dos::kOk) {
    dos::close(in);
    return kExitOpen;
  }
  int rc;
  try {
    rc = RunFrontier(in, out);
  } catch (const std::bad_alloc&) {
    rc = kExitOpen;  // no memory for the solver's work space
  }
  // On every failure the output stays as created: empty.
  dos::close(in);
  // a close that fails may have lost written data: not a success
  if (dos::close(out) != dos::kOk && rc == kExitDone) rc = kExitWrite;
  // The output is written in place: it is synced, name and all, before the
  // run says it is done.
  if (rc == kExitDone && dos::sync_file(argv[2]) != dos::kOk) rc = kExitWrite;
  // A write, close or sync that failed leaves the output as every other
  // failed run leaves it, empty: never a table the product could take for
  // this run's answer.
  if (rc == kExitWrite) {
    dos::Handle emptied = -1;
    if (dos::create(argv[2], &emptied) == dos::kOk) dos::close(emptied);
  }
  return rc;
}

}  // namespace frontier
