// Random valid frontier inputs for the tests and the benchmark: positive
// definite correlations from a two-factor model, deviations of 1 to 30
// percent, returns of -2 to 15 with at least one positive, and bounds that
// leave room for a whole portfolio. Values are rounded to single precision
// where the input file stores singles.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace frontier {

namespace testinputs {

struct FrontierInputs {
  int n = 7;
  std::vector<double> mu, sd, corr, lo, hi;
};

inline double Single(double v) { return static_cast<double>(static_cast<float>(v)); }

inline FrontierInputs RandomInputs(std::uint32_t seed, int n = 7) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  FrontierInputs in;
  in.n = n;
  in.mu.resize(n);
  in.sd.resize(n);
  in.lo.resize(n);
  in.hi.resize(n);
  in.corr.assign(n * n, 0.0);
  for (int i = 0; i < n; ++i) {
    in.mu[i] = Single(-2.0 + 17.0 * unit(gen));
    in.sd[i] = Single(1.0 + 29.0 * unit(gen)) / 100.0;
  }
  in.mu[static_cast<std::size_t>(gen() % n)] = Single(1.0 + 10.0 * unit(gen));
  std::vector<double> f1(n), f2(n), idio(n);
  for (int i = 0; i < n; ++i) {
    f1[i] = -0.9 + 1.8 * unit(gen);
    f2[i] = -0.5 + 1.0 * unit(gen);
    idio[i] = 0.05 + unit(gen);
  }
  std::vector<double> cov(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) cov[i * n + j] = f1[i] * f1[j] + f2[i] * f2[j] + (i == j ? idio[i] : 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      in.corr[i * n + j] = i == j ? 1.0 : Single(cov[i * n + j] / std::sqrt(cov[i * n + i] * cov[j * n + j]));
  double lo_sum = 0.0;
  for (int i = 0; i < n; ++i) {
    in.lo[i] = unit(gen) < 0.5 ? 0.0 : 0.08 * unit(gen);
    lo_sum += in.lo[i];
  }
  double hi_sum = 0.0;
  for (int i = 0; i < n; ++i) {
    in.hi[i] = std::fmin(1.0, in.lo[i] + 0.15 + 0.6 * unit(gen));
    hi_sum += in.hi[i];
  }
  if (hi_sum < 1.2)
    for (double& h : in.hi) h = std::fmin(1.0, h + 0.2);
  (void)lo_sum;  // at most 7 x 0.08 < 1
  return in;
}

}  // namespace testinputs

}  // namespace frontier
