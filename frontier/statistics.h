// Descriptive statistics over arrays of doubles and two pseudo-random
// generators. A result of 0.0 is what a routine gives for arguments outside
// its range.
#pragma once

#include <cstdint>

namespace frontier {

double CompoundOverFourPeriods(double x);
double MeanValue(std::int32_t n, const double* v);
// as_returns != 0: the product of (v[i] + 1.0), to the power 1/n, minus 1.0.
double GeometricMean(std::int32_t n, const double* v, std::int32_t as_returns);
// The value at sorted position n / 2 (for even n the upper middle value).
// Valid for n in 1..500; n above 500 sets *too_many = 1 and gives 0.0.
double MedianValue(std::int32_t n, const double* v, std::int32_t* too_many);
double PopulationStdDev(std::int32_t n, const double* v, double mean);
double SampleStdDev(std::int32_t n, const double* v, double mean);
// sqrt of the sum over ordered pairs of C[i*stride+j] w[j] sd[j] w[i] sd[i];
// n outside 1..20 gives 0.0.
double PortfolioStdDev(std::uint16_t n, std::int32_t stride, const double* w, const double* sd,
                       const double* C);
double Covariance(std::int32_t n, const double* x, const double* y, double mean_x, double mean_y);
double Correlation(std::int32_t n, const double* x, const double* y, double mean_x, double mean_y,
                   double sd_x, double sd_y);
// M (k x k): 1.0 on the diagonal, the correlation of series i and j beside
// it; a zero standard deviation is not guarded.
void CorrelationMatrix(std::int32_t n, std::int32_t k, const double* const* series, const double* means,
                       const double* sds, double* M);
void LinearRegression(std::int32_t n, const double* x, const double* y, double* intercept, double* slope);
double RegressionFit(std::int32_t n, const double* x, const double* y, double intercept, double slope,
                     std::int32_t arithmetic, std::int32_t as_returns);

// a + r (b - a) / 32767 with r from the DOS library generator; 0.0 when b < a.
double UniformRandom(double a, double b);
// A value in [0, 1): a linear congruential generator (modulus 714025,
// multiplier 1366, increment 150889) shuffled through a table of 97 entries.
// The first call, and any call with a negative seed, starts it from the
// seed; later non-negative seeds are ignored.
double ShuffledRandom(std::int32_t seed);

}  // namespace frontier
