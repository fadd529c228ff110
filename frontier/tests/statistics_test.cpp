/*
 * Checks the frontier statistics on small data sets whose answers can be worked out by hand, along
 * with the degenerate inputs that are answered with 0. Means and deviations are computed first and
 * handed to the later functions, so a test can also pass values of its own choosing. The
 * random-number tests depend on generator state that outlives a call, so each one reseeds or
 * starts a new process before comparing. The shuffled generator is run in step with a second
 * implementation written in the test.
 */
#include "frontier/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/dos/dos_rand.h"

namespace frontier {

namespace {

TEST(FrontierStatistics, MeansAndDeviations) {
  // The mean is 12 / 4 = 3 and the squared deviations are 4 + 1 + 0 + 9 = 14, divided by 4 for the
  // population and by 3 for the sample.
  const double v[4] = {1.0, 2.0, 3.0, 6.0};
  EXPECT_EQ(MeanValue(4, v), 3.0);
  EXPECT_EQ(MeanValue(0, v), 0.0);
  EXPECT_NEAR(PopulationStdDev(4, v, 3.0), std::sqrt(14.0 / 4), 1e-15);
  EXPECT_NEAR(SampleStdDev(4, v, 3.0), std::sqrt(14.0 / 3), 1e-15);
  EXPECT_EQ(PopulationStdDev(0, v, 3.0), 0.0);
  EXPECT_EQ(SampleStdDev(1, v, 1.0), 0.0);
  const double same[2] = {5.0, 5.0};
  EXPECT_EQ(SampleStdDev(2, same, 5.0), 0.0);
  const double r[2] = {0.1, 0.21};
  // With the last argument 1 the values are rates: 1 is added before multiplying and taken off the
  // root. With 0 they are multiplied as they stand.
  EXPECT_NEAR(GeometricMean(2, r, 1), std::sqrt(1.1 * 1.21) - 1.0, 1e-15);
  EXPECT_NEAR(GeometricMean(2, same, 0), 5.0, 1e-14);
  EXPECT_EQ(GeometricMean(0, r, 1), 0.0);
  EXPECT_NEAR(CompoundOverFourPeriods(0.1), 0.4641, 1e-12);
  // A growth factor below zero (1 - 1.5 = -0.5) gives 0, while a factor of exactly zero is still
  // computed: 0 - 1 = -1.
  EXPECT_EQ(CompoundOverFourPeriods(-1.5), 0.0);
  EXPECT_EQ(CompoundOverFourPeriods(-1.0), -1.0);
}

TEST(FrontierStatistics, MedianTakesTheUpperMiddle) {
  const double odd[5] = {9, 1, 5, 3, 7};
  const double even[4] = {4, 1, 3, 2};
  // Starts nonzero so that the first call is seen to clear it.
  std::int32_t too_many = 7;
  EXPECT_EQ(MedianValue(5, odd, &too_many), 5.0);
  EXPECT_EQ(too_many, 0);
  EXPECT_EQ(MedianValue(4, even, &too_many), 3.0);
  std::vector<double> many(501);
  // Descending values, so the first 500 are 500 down to 1; sorted, the element at index 250 is
  // 251. One value more passes the limit and sets the flag.
  for (int i = 0; i < 501; ++i) many[i] = 500 - i;
  EXPECT_EQ(MedianValue(500, many.data(), &too_many), 251.0);
  EXPECT_EQ(too_many, 0);
  EXPECT_EQ(MedianValue(501, many.data(), &too_many), 0.0);
  EXPECT_EQ(too_many, 1);
  EXPECT_EQ(MedianValue(0, many.data(), &too_many), 0.0);
}

TEST(FrontierStatistics, CovarianceCorrelationAndRegression) {
  const double x[4] = {1, 2, 3, 4};
  const double y[4] = {3, 5, 7, 9};  // y = 1 + 2x
  EXPECT_NEAR(Covariance(4, x, y, 2.5, 6.0), 2.5, 1e-15);
  EXPECT_NEAR(Correlation(4, x, y, 2.5, 6.0, std::sqrt(1.25), std::sqrt(5.0)), 1.0, 1e-15);
  EXPECT_EQ(Correlation(4, x, y, 2.5, 6.0, 0.0, 1.0), 0.0);
  double a = 0, b = 0;
  LinearRegression(4, x, y, &a, &b);
  EXPECT_NEAR(a, 1.0, 1e-14);
  EXPECT_NEAR(b, 2.0, 1e-14);
  EXPECT_NEAR(RegressionFit(4, x, y, a, b, 1, 0), 1.0, 1e-14);
  const double flat[4] = {2, 2, 2, 2};
  // All x are equal, so 4 * 16 - 8 * 8 = 0 and no slope exists. Both outputs still hold 1 and 2
  // from the previous fit, so the zeros prove they are written.
  LinearRegression(4, flat, y, &a, &b);  // D = 0
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 0.0);
  EXPECT_EQ(RegressionFit(4, x, flat, 0.0, 0.0, 1, 0), 0.0);  // S2 = 0

  const double* series[2] = {x, y};
  const double means[2] = {2.5, 6.0}, sds[2] = {std::sqrt(1.25), std::sqrt(5.0)};
  double M[4];
  CorrelationMatrix(4, 2, series, means, sds, M);
  EXPECT_EQ(M[0], 1.0);
  EXPECT_EQ(M[3], 1.0);
  EXPECT_NEAR(M[1], 1.0, 1e-15);
  EXPECT_EQ(M[1], M[2]);
}

TEST(FrontierStatistics, PortfolioStdDev) {
  const double w[2] = {0.5, 0.5}, sd[2] = {0.1, 0.2};
  // The 99s are padding: a row step of 2 instead of 3 would pick one up as a correlation.
  const double C[3 * 2] = {1, 0.5, 99, 0.5, 1, 99};  // rows three apart
  EXPECT_NEAR(PortfolioStdDev(2, 3, w, sd, C), std::sqrt(0.0025 + 0.01 + 0.005), 1e-15);
  EXPECT_EQ(PortfolioStdDev(0, 3, w, sd, C), 0.0);
  EXPECT_EQ(PortfolioStdDev(21, 3, w, sd, C), 0.0);
}

TEST(FrontierUniformRandom, RangeAndEmptyInterval) {
  dos::srand(1);
  EXPECT_EQ(UniformRandom(2.5, 2.5), 2.5);
  EXPECT_EQ(UniformRandom(3.0, 2.0), 0.0);
  for (int i = 0; i < 1000; ++i) {
    const double u = UniformRandom(-1.0, 4.0);
    // Both ends are inclusive, because the largest draw maps onto the upper bound.
    EXPECT_GE(u, -1.0);
    EXPECT_LE(u, 4.0);
  }
  dos::srand(9);
  const int r = dos::rand();
  // Reseeding repeats the same draw. Over an interval as wide as the largest draw the scale is 1,
  // so the result must equal the raw number.
  dos::srand(9);
  EXPECT_EQ(UniformRandom(0.0, 32767.0), static_cast<double>(r));
}

// The generator's rule written out again: g = (1366 g + 150889) mod 714025,
// 98 table entries, then Bays-Durham draws.
struct ReferenceShuffle {
  long long g, y, table[98];
  explicit ReferenceShuffle(long long seed) {
    // The seed is reduced by the modulus, so -714026 starts where -1 does: both give 150890. The
    // 64-bit type keeps 150889 - seed from overflowing for the lowest 32-bit seed.
    g = std::llabs((150889 - seed) % 714025);
    for (long long& t : table) t = Next();
    y = Next();
  }
  long long Next() { return g = (1366 * g + 150889) % 714025; }
  double Draw() {
    // y is at most 714024, so j runs from 1 to 97. Entry 0 is filled, which advances the
    // generator, but is never drawn.
    const int j = 1 + static_cast<int>(static_cast<double>(y) * 97.0 * (1.0 / 714025.0));
    y = table[j];
    table[j] = Next();
    return static_cast<double>(y) / 714025.0;
  }
};

TEST(FrontierShuffledRandom, FollowsItsRule) {
  // Values worked out by hand from the rule for seed -1.
  EXPECT_DOUBLE_EQ(ShuffledRandom(-1), 0.15828577430762228);
  // Continues the sequence that -1 started; the state is kept between calls.
  EXPECT_DOUBLE_EQ(ShuffledRandom(0), 0.5601876684990021);
  EXPECT_DOUBLE_EQ(ShuffledRandom(123), 0.5437470676797032);  // a later seed >= 0 is ignored
  for (long long seed : {-1LL, -2LL, -714026LL, -2147483648LL}) {
    SCOPED_TRACE(seed);
    ReferenceShuffle ref(seed);
    double v = ShuffledRandom(static_cast<std::int32_t>(seed));
    EXPECT_NEAR(v, ref.Draw(), 1e-15);
    for (int i = 0; i < 2000; ++i) {
      v = ShuffledRandom(i);
      ASSERT_NEAR(v, ref.Draw(), 1e-15) << i;
      ASSERT_GE(v, 0.0);
      ASSERT_LT(v, 1.0);
    }
  }
}

TEST(FrontierShuffledRandom, FirstCallStartsFromANonNegativeSeed) {
  // A fresh process, so the start flag is still set.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child process reports through its exit code. Two calls with seed 5 must give different
  // values, which shows that only the first one seeds.
  EXPECT_EXIT(
      {
        const bool ok = ShuffledRandom(5) == 0.8461762543328315 && ShuffledRandom(5) == 0.7702601449529078;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace frontier
