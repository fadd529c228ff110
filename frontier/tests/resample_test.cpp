/*
 * Checks how a list of frontier points is resampled into table records at equal risk steps. Points
 * builds an even list for the tests on the record count, and Point builds single ones where exact
 * weights matter. Resample clears the table and presets the count before the call, so the tests
 * can also see what the call left alone. Result 1 means the table was written and 0 means the span
 * was refused.
 */
#include "frontier/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace frontier {

namespace {

// w must hold at least 7 weights, since the loop reads that many without checking.
FrontierRecord Point(double risk, double ret, std::vector<double> w) {
  FrontierRecord r{};
  for (int i = 0; i < 7; ++i) r.weights[i] = w[i];
  r.expected_return = ret;
  r.risk = risk;
  return r;
}

// Points spread evenly from risk 0.05 over `span`, weights moving from
// class 0 to class 6.
std::vector<FrontierRecord> Points(double span, int m = 8) {
  // m must be at least 2, as f divides by m - 1. A span of zero still gives distinct points,
  // because returns and weights follow f and not the risk.
  std::vector<FrontierRecord> p;
  for (int k = 0; k < m; ++k) {
    const double f = static_cast<double>(k) / (m - 1);
    p.push_back(Point(0.05 + span * f, 5 + f, {1 - f, 0, 0, 0, 0, 0, f}));
  }
  return p;
}

struct Resampled {
  int result;
  std::int32_t count;
  FrontierTable table;
};

// The static result is reused by each call but returned by value, so a reference taken in a test
// is bound to its own copy. The count of -7 is one no successful call gives; finding it afterwards
// shows that a refused call did not write it.
Resampled Resample(const std::vector<FrontierRecord>& points) {
  static Resampled r;
  ClearFrontierTable(r.table);
  r.count = -7;
  r.result = ResampleFrontier(points.data(), r.table, static_cast<std::int32_t>(points.size()), &r.count);
  return r;
}

TEST(FrontierResample, RecordCountFromTheSpan) {
  struct Case {
    double span;
    int result, count;
  };
  // The count is the span times the steps per unit, cut toward zero, plus one. A span of 0.007
  // gives about 1.03, so 2 records; -0.005 gives about -0.74, cut to 0, so 1; -0.01 gives about
  // -1.48, so none. A count below 0 or above 50 is refused, as are NaN and infinity.
  const Case cases[] = {
      {0.0, 1, 1},    {0.006778, 1, 1}, {0.007, 1, 2},    {0.3389, 1, 50}, {0.338901, 0, -7}, {0.5, 0, -7},
      {-0.005, 1, 1}, {-0.01, 1, 0},    {-0.0136, 0, -7}, {NAN, 0, -7},    {INFINITY, 0, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    const Resampled& r = Resample(Points(c.span));
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.count, c.count);
    if (c.result == 0) {
      EXPECT_EQ(r.table[0].risk, 0.0);  // untouched
    }
  }
}

TEST(FrontierResample, ProductOfFiftyIsTooMany) {
  // The smallest span whose product with the reciprocal step reaches 50.
  double span = 50.0 / kRiskStepsPerUnit;
  while (span * kRiskStepsPerUnit < 50.0) span = std::nextafter(span, 1.0);
  std::vector<FrontierRecord> p = Points(span);
  EXPECT_EQ(Resample(p).result, 0);
  p.back().risk = std::nextafter(p.back().risk, 0.0);
  // Steps down until the product taken from the stored risks is below 50. Adding 0.05 to the span
  // and subtracting it again rounds, so the span alone would not settle this.
  while ((p.back().risk - p[0].risk) * kRiskStepsPerUnit >= 50.0)
    p.back().risk = std::nextafter(p.back().risk, 0.0);
  const Resampled& r = Resample(p);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.count, 50);
}

TEST(FrontierResample, ZeroSpanCopiesTheLastPoint) {
  std::vector<FrontierRecord> p = Points(0.0);
  p.back().weights[3] = 0.005;  // copies keep small weights
  const Resampled& r = Resample(p);
  ASSERT_EQ(r.count, 1);
  // The last point has return 6 and its main weight in class 6, so a copy of the first point could
  // not pass.
  EXPECT_EQ(std::memcmp(&r.table[0], &p.back(), sizeof(FrontierRecord)), 0);
}

TEST(FrontierResample, InterpolatesAndFoldsSmallWeights) {
  std::vector<FrontierRecord> p = {
      Point(0.10, 5.0, {0.5, 0.3, 0.195, 0.005, 0, 0, 0}),
      Point(0.12, 6.0, {0.1, 0.3, 0.2, 0.4, 0, 0, 0}),
  };
  const Resampled& r = Resample(p);
  ASSERT_EQ(r.result, 1);
  ASSERT_EQ(r.count, 3);  // 0.02 x 147.5 = 2.95
  // Record 0: t = 0, the 0.005 weight folds into the others.
  const double s = 0.005;
  EXPECT_EQ(r.table[0].weights[3], 0.0);
  // The dropped 0.005 is shared out in proportion to the weights kept: 0.5 + 0.005 x 0.5 / 0.995 =
  // 0.502513, which keeps the sum at 1.
  EXPECT_DOUBLE_EQ(r.table[0].weights[0], 0.5 + s * 0.5 / (1 - s));
  EXPECT_DOUBLE_EQ(r.table[0].weights[2], 0.195 + s * 0.195 / (1 - s));
  EXPECT_EQ(r.table[0].expected_return, 5.0);
  EXPECT_EQ(r.table[0].risk, 0.10);
  // Record 1: t = 0.006778 / 0.02.
  const double t = (0.006778 + 0.10 - 0.10) / 0.02;
  EXPECT_NEAR(r.table[1].risk, 0.106778, 1e-15);
  EXPECT_NEAR(r.table[1].expected_return, 5.0 + t, 1e-12);
  EXPECT_NEAR(r.table[1].weights[0], 0.5 * (1 - t) + 0.1 * t, 1e-12);
  // With t = 0.3389 this weight is about 0.139, large enough to stay, so record 1 is plain
  // interpolation.
  EXPECT_NEAR(r.table[1].weights[3], 0.005 * (1 - t) + 0.4 * t, 1e-12);
  for (int i = 3; i < 50; ++i) EXPECT_EQ(r.table[i].risk, 0.0);
}

TEST(FrontierResample, NegativeWeightsAreDroppedWithoutRescaling) {
  std::vector<FrontierRecord> p = {
      Point(0.10, 5.0, {0.6, 0.41, -0.01, 0, 0, 0, 0}),
      Point(0.11, 6.0, {0.6, 0.41, -0.01, 0, 0, 0, 0}),
  };
  const Resampled& r = Resample(p);
  ASSERT_EQ(r.count, 2);
  EXPECT_EQ(r.table[0].weights[2], 0.0);
  EXPECT_EQ(r.table[0].weights[0], 0.6);  // s = -0.01 <= 0: no rescale
}

TEST(FrontierResample, EqualRisksAreSteppedOver) {
  // The search finds the highest point at most x, so a segment of equal
  // risks is never interpolated (no division by zero).
  std::vector<FrontierRecord> p = {
      Point(0.10, 5.0, {1, 0, 0, 0, 0, 0, 0}),
      Point(0.11, 5.5, {0, 1, 0, 0, 0, 0, 0}),
      Point(0.11, 5.7, {0, 0, 1, 0, 0, 0, 0}),
      Point(0.13, 6.0, {0, 0, 0, 1, 0, 0, 0}),
  };
  const Resampled& r = Resample(p);
  ASSERT_EQ(r.count, 5);  // 0.03 x 147.5 = 4.43
  // Record 2 (x = 0.113556) lies between points 2 and 3.
  const double t = (2 * kRiskStep + 0.10 - 0.11) / 0.02;
  // x - 0.11 = 0.003556 over a segment of 0.02 gives t = 0.1778, so the weights are 0.8222 and
  // 0.1778.
  EXPECT_NEAR(r.table[2].weights[2], 1 - t, 1e-12);
  EXPECT_NEAR(r.table[2].weights[3], t, 1e-12);
  EXPECT_EQ(r.table[2].weights[1], 0.0);
  for (int i = 0; i < r.count; ++i)
    for (double w : r.table[i].weights) EXPECT_TRUE(std::isfinite(w));
  // Starting k at -1 shows that the search writes 0 even when it returns 0 for a risk below the
  // first point. At 0.11 it must give the later of the two equal points.
  std::int32_t k = -1;
  EXPECT_EQ(FindRiskSegment(p.data(), 0.05, 4, &k), 0);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(FindRiskSegment(p.data(), 0.11, 4, &k), 1);
  EXPECT_EQ(k, 2);
}

// The span is two steps, which gives three records. The last one takes the point as it stands,
// with neither interpolation nor folding, so its weights match byte for byte.
TEST(FrontierResample, RecordAtTheLastRiskIsACopy) {
  // With the first risk 0.02 the last record's x equals the last risk.
  const double last = 2 * kRiskStep + 0.02;
  std::vector<FrontierRecord> p = {
      Point(0.02, 5.0, {0.5, 0.5, 0, 0, 0, 0, 0}),
      Point(last, 6.0, {0.5, 0.496, 0, 0, 0, 0, 0.004}),
  };
  const Resampled& r = Resample(p);
  ASSERT_EQ(r.count, 3);
  EXPECT_EQ(std::memcmp(&r.table[2], &p[1], sizeof(FrontierRecord)), 0);
  EXPECT_EQ(r.table[2].weights[6], 0.004);  // not folded
}

}  // namespace

}  // namespace frontier
