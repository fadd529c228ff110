/*
 * Computes summary figures for series, portfolios and fitted lines, and draws pseudo-random
 * numbers. The deviation, covariance and correlation routines take means and deviations as
 * arguments, so the caller computes those first and from the same series. Only the random
 * generators keep state between calls; the shuffled one holds its state here, shared by all its
 * callers.
 */
#include "frontier/statistics.h"

#include <cmath>
#include <vector>

#include "frontier/frontier_setup.h"
#include "platform/dos/dos_rand.h"

namespace frontier {

// Growth of 0.1 per period gives 1.1^4 - 1 = 0.4641. Without the guard the even power would turn a
// loss beyond 100% into a gain: x = -3 would give 15.
double CompoundOverFourPeriods(double x) {
  if (x < -1.0) return 0.0;
  return std::pow(1.0 + x, 4.0) - 1.0;
}

double MeanValue(std::int32_t n, const double* v) {
  if (n < 1) return 0.0;
  double sum = 0.0;
  for (std::int32_t i = 0; i < n; ++i) sum += v[i];
  return sum / n;
}

// For returns 0 and 0.21 the product is 1.21, its square root 1.1 and the result 0.1.
double GeometricMean(std::int32_t n, const double* v, std::int32_t as_returns) {
  if (n < 1) return 0.0;
  double product = 1.0;
  for (std::int32_t i = 0; i < n; ++i) product *= as_returns ? v[i] + 1.0 : v[i];
  const double root = std::pow(product, 1.0 / n);
  return as_returns ? root - 1.0 : root;
}

double MedianValue(std::int32_t n, const double* v, std::int32_t* too_many) {
  if (n > 500) {
    *too_many = 1;
    return 0.0;
  }
  *too_many = 0;
  if (n < 1) return 0.0;  // there is no middle value to read
  std::vector<std::int32_t> idx(static_cast<std::size_t>(n));
  // Only the index is sorted, so the caller's series keeps its order.
  SortIndexAscending(n, idx.data(), v);
  return v[idx[static_cast<std::size_t>(n / 2)]];
}

double PopulationStdDev(std::int32_t n, const double* v, double mean) {
  if (n < 1) return 0.0;
  double sum = 0.0;
  for (std::int32_t i = 0; i < n; ++i) sum += (v[i] - mean) * (v[i] - mean);
  return std::sqrt(sum / n);
}

double SampleStdDev(std::int32_t n, const double* v, double mean) {
  if (n < 2) return 0.0;
  // Rescales the divisor from n to n - 1. For 1 and 3 with mean 2 the population value is 1 and
  // the result sqrt(2).
  return std::sqrt(n / (n - 1.0)) * PopulationStdDev(n, v, mean);
}

double PortfolioStdDev(std::uint16_t n, std::int32_t stride, const double* w, const double* sd,
                       const double* C) {
  // The upper bound matches the size of t.
  if (n < 1 || n > 20) return 0.0;
  double t[20];
  for (int i = 0; i < n; ++i) t[i] = w[i] * sd[i];
  double v = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) v += C[i * stride + j] * t[j] * t[i];
  // Rounding can leave a tiny negative sum, which has no real root.
  return v > 0.0 ? std::sqrt(v) : 0.0;
}

// Divides by n, as PopulationStdDev does. Correlation needs deviations with that same divisor for
// a series to correlate at 1 with itself.
double Covariance(std::int32_t n, const double* x, const double* y, double mean_x, double mean_y) {
  if (n < 1) return 0.0;
  double sum = 0.0;
  for (std::int32_t i = 0; i < n; ++i) sum += (x[i] - mean_x) * (y[i] - mean_y);
  return sum / n;
}

double Correlation(std::int32_t n, const double* x, const double* y, double mean_x, double mean_y,
                   double sd_x, double sd_y) {
  if (n < 1 || sd_x * sd_y == 0.0) return 0.0;
  return Covariance(n, x, y, mean_x, mean_y) / (sd_x * sd_y);
}

void CorrelationMatrix(std::int32_t n, std::int32_t k, const double* const* series, const double* means,
                       const double* sds, double* M) {
  for (std::int32_t i = 0; i < k; ++i) {
    M[i * k + i] = 1.0;
    for (std::int32_t j = 0; j < i; ++j) {
      const double r = Covariance(n, series[i], series[j], means[i], means[j]) / (sds[j] * sds[i]);
      M[i * k + j] = r;
      M[j * k + i] = r;
    }
  }
}

void LinearRegression(std::int32_t n, const double* x, const double* y, double* intercept, double* slope) {
  double sx = 0.0, sy = 0.0, sxy = 0.0, sxx = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
    sxy += x[i] * y[i];
    sxx += x[i] * x[i];
  }
  // D is zero when all x are equal, which includes a single point. For x = 0, 1, 2 and y = 1, 3,
  // 5, D = 3 * 5 - 9 = 6, the intercept is 1 and the slope 2.
  const double D = n * sxx - sx * sx;
  if (D == 0.0) {
    *intercept = 0.0;
    *slope = 0.0;
    return;
  }
  *intercept = (sxx * sy - sx * sxy) / D;
  *slope = (n * sxy - sx * sy) / D;
}

// Root of the fitted line's squared spread about the mean over that of y. It is never negative, so
// it does not show the slope's direction; a constant y gives 0.0.
double RegressionFit(std::int32_t n, const double* x, const double* y, double intercept, double slope,
                     std::int32_t arithmetic, std::int32_t as_returns) {
  const double ybar = arithmetic ? MeanValue(n, y) : GeometricMean(n, y, as_returns);
  double s1 = 0.0, s2 = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const double fit = intercept + slope * x[i] - ybar;
    s1 += fit * fit;
    s2 += (y[i] - ybar) * (y[i] - ybar);
  }
  if (s2 == 0.0) return 0.0;
  const double q = s1 / s2;
  return q > 0.0 ? std::sqrt(q) : 0.0;
}

double UniformRandom(double a, double b) {
  if (b < a) return 0.0;
  return a + dos::rand() * (b - a) * (1.0 / 32767);
}

namespace {

constexpr std::int32_t kModulus = 714025;
constexpr std::int32_t kMultiplier = 1366;
constexpr std::int32_t kIncrement = 150889;
constexpr double kInverseModulus = 1.4005111865831029e-06;

struct ShuffleState {
  std::int32_t g = 0;
  std::int32_t start = 1;  // set before the first call
  std::int32_t y = 0;
  std::int32_t table[98] = {};
};
ShuffleState shuffle;

std::int32_t NextCongruential() {
  // The largest product, 1366 * 714024 plus the increment, is 975507673 and fits in 32 bits.
  shuffle.g = (kMultiplier * shuffle.g + kIncrement) % kModulus;
  return shuffle.g;
}

}  // namespace

double ShuffledRandom(std::int32_t seed) {
  if (seed < 0 || shuffle.start) {
    shuffle.start = 0;
    // 64-bit, since 150889 - seed overflows 32 bits for seeds near the minimum.
    std::int64_t g = (static_cast<std::int64_t>(kIncrement) - seed) % kModulus;
    // Seeds above 150889 make the remainder negative, which would lead to a table index below 1.
    // Seed 150890 gives -1, stored as 1.
    if (g < 0) g = -g;
    shuffle.g = static_cast<std::int32_t>(g);
    for (std::int32_t& entry : shuffle.table) entry = NextCongruential();
    shuffle.y = NextCongruential();
  }
  // y lies in 0..714024, so j lies in 1..97 and entry 0 is filled but not drawn. For y = 357012
  // the product is 48.49, giving j = 49.
  const std::int32_t j = 1 + static_cast<std::int32_t>(shuffle.y * 97.0 * kInverseModulus);
  // The value drawn is both this call's result and the selector of the next call's slot; the
  // emptied slot is refilled at once.
  shuffle.y = shuffle.table[j];
  shuffle.table[j] = NextCongruential();
  return shuffle.y * kInverseModulus;
}

}  // namespace frontier
