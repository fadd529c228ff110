/*
 * Checks the frontier computation and its helpers for bounds, sorting and greedy allocation
 * without going through the program. The agreement tests solve each point again with a separate
 * reference solver and compare weights and variances; the others use small inputs whose answers
 * follow by hand, or random ones that must end in a listed result. Most inputs start from Simple
 * or from the seeded generator and are then changed in the field under test.
 */
#include "frontier/frontier_setup.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "frontier/tests/file_bytes.h"
#include "frontier/tests/random_inputs.h"
#include "frontier/tests/reference_qp.h"
#include "testsupport/test_paths.h"

namespace frontier {

namespace {

using testinputs::FrontierInputs;

// Builds the covariance as correlation times both deviations and puts 1.0 on the diagonal whatever
// in.corr holds there, because ComputeFrontier does not read the diagonal either. With deviations
// 0.1 and 0.2 and correlation 0.5 an entry is 0.01.
reference::Program ReferenceProgram(const FrontierInputs& in, double target) {
  reference::Program p;
  p.n = in.n;
  p.mu = in.mu;
  p.lo = in.lo;
  p.hi = in.hi;
  p.target = target;
  p.cov.resize(in.n * in.n);
  for (int i = 0; i < in.n; ++i)
    for (int j = 0; j < in.n; ++j)
      p.cov[i * in.n + j] = (i == j ? 1.0 : in.corr[i * in.n + j]) * in.sd[i] * in.sd[j];
  return p;
}

// Collected over many inputs, so that a test can bound the worst case and also prove that enough
// inputs were really compared.
struct Agreement {
  int inputs = 0, points = 0;
  double worst_weight = 0.0;
  double worst_variance = 0.0;  // variance above the reference's least
};

// Computes the frontier and checks its seven solved points against the
// reference solver and its last point for greedy optimality. False when the
// reference finds no feasible first point (then the frontier must fail).
bool CheckAgainstReference(const FrontierInputs& in, Agreement* stats) {
  const int n = in.n, m = 8;
  // Row k of W holds the n weights of point k, and t[k] is its target return.
  std::vector<double> t(m), W(m * n);
  const int r = ComputeFrontier(n, m, in.mu.data(), in.sd.data(), in.corr.data(), in.lo.data(), in.hi.data(),
                                t.data(), W.data());
  std::vector<double> want;
  // The first point has target 0, so this asks whether any portfolio within the bounds has a
  // return of at least 0.
  if (!reference::Solve(ReferenceProgram(in, 0.0), &want)) {
    EXPECT_EQ(r, kFrontierFailed);
    return false;
  }
  EXPECT_EQ(r, kFrontierDone);
  // Still true, since the reference did find a point; the failure is already recorded and the
  // unusable arrays must not be read.
  if (r != kFrontierDone) return true;
  ++stats->inputs;
  for (int k = 0; k < m - 1; ++k) {
    SCOPED_TRACE(k);
    // t[0] holds the return the first point reached, not the target it was solved for, so the
    // reference gets 0 there.
    const reference::Program p = ReferenceProgram(in, k == 0 ? 0.0 : t[k]);
    EXPECT_TRUE(reference::Solve(p, &want));
    const std::vector<double> got(W.begin() + k * n, W.begin() + (k + 1) * n);
    double sum = 0.0, ret = 0.0;
    for (int i = 0; i < n; ++i) {
      EXPECT_GE(got[i], in.lo[i] - 1e-9);
      EXPECT_LE(got[i], in.hi[i] + 1e-9);
      sum += got[i];
      ret += got[i] * in.mu[i];
      stats->worst_weight = std::fmax(stats->worst_weight, std::fabs(got[i] - want[i]));
    }
    // The solver accepts a sum within 1e-6 of one, and the further 1e-9 covers rounding.
    EXPECT_GE(sum, 0.999999 - 1e-9);
    EXPECT_LE(sum, 1.000001 + 1e-9);
    EXPECT_GE(ret, p.target - 1e-7);
    // A gap below 1e-6 bounds the variance above the least by half of it.
    const double gv = reference::Variance(p, got), wv = reference::Variance(p, want);
    EXPECT_LE(gv - wv, 5e-7);
    stats->worst_variance = std::fmax(stats->worst_variance, gv - wv);
    ++stats->points;
  }
  // The last point is the greedy allocation: no weight can move from a
  // class to one of higher return.
  const double* last = &W[(m - 1) * n];
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    sum += last[i];
    EXPECT_GE(last[i], in.lo[i]);
    EXPECT_LE(last[i], in.hi[i] + 1e-15);
    for (int j = 0; j < n; ++j)
      if (in.mu[j] > in.mu[i]) {
        // For each pair where j earns more than i, either i is already at its lower bound or j is
        // full. Otherwise moving weight from i to j would raise the return, and the point would
        // not be the maximum.
        EXPECT_TRUE(last[i] <= in.lo[i] + 1e-12 || last[j] >= in.hi[j] - 1e-12) << i << " -> " << j;
      }
  }
  EXPECT_NEAR(sum, 1.0, 1e-5);
  return true;
}

TEST(FrontierAgreement, PointsMatchAnIndependentSolver) {
  Agreement stats;
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    CheckAgainstReference(testinputs::RandomInputs(seed), &stats);
  }
  // Some seeds give inputs without a feasible point. This lower limit keeps the test from passing
  // when hardly anything was compared.
  EXPECT_GE(stats.inputs, 20);
  EXPECT_EQ(stats.points, stats.inputs * 7);
  // Weights agree to about 1e-5 on these inputs; on flat frontiers the
  // solver's absolute gap tolerance lets them differ by up to about 2e-3.
  EXPECT_LT(stats.worst_weight, 5e-3);
  EXPECT_LT(stats.worst_variance, 5e-7);
}

// Risk-free classes (deviation 0) make the covariance semidefinite; the
// least variance is still well defined, though the weights that reach it
// need not be unique, so only the variances are compared.
TEST(FrontierAgreement, ZeroDeviationClassesMatchAnIndependentSolver) {
  for (int zeros = 1; zeros <= 2; ++zeros) {
    SCOPED_TRACE(zeros);
    Agreement stats;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
      SCOPED_TRACE(seed);
      FrontierInputs in = testinputs::RandomInputs(seed);
      // The step of 3 modulo 7 keeps the two classes distinct: seed 1 clears classes 1 and 4, seed
      // 6 clears 6 and 2.
      for (int z = 0; z < zeros; ++z) in.sd[(seed + 3 * z) % 7] = 0.0;
      CheckAgainstReference(in, &stats);
    }
    EXPECT_GE(stats.inputs, 8);
    EXPECT_EQ(stats.points, stats.inputs * 7);
    EXPECT_LT(stats.worst_variance, 5e-7);
  }
}

TEST(FrontierAgreement, SampleInputMatchesTheReference) {
  std::ifstream f(testsupport::source_dir() + "/frontier/tests/data/sample.in", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), {});
  ASSERT_EQ(bytes.size(), 364u);
  FrontierInputs in;
  in.n = 7;
  // Decodes the file here without ReadFrontierInput: lower bounds at byte 0, upper bounds at 56,
  // returns at 112, deviations in percent at 140 and correlations at 168.
  for (int i = 0; i < 7; ++i) {
    in.lo.push_back(std::bit_cast<double>(filebytes::GetLE(bytes, 8 * i, 8)));
    in.hi.push_back(std::bit_cast<double>(filebytes::GetLE(bytes, 56 + 8 * i, 8)));
    in.mu.push_back(
        std::bit_cast<float>(static_cast<std::uint32_t>(filebytes::GetLE(bytes, 112 + 4 * i, 4))));
    in.sd.push_back(
        std::bit_cast<float>(static_cast<std::uint32_t>(filebytes::GetLE(bytes, 140 + 4 * i, 4))) / 100.0);
  }
  for (int i = 0; i < 49; ++i)
    in.corr.push_back(
        std::bit_cast<float>(static_cast<std::uint32_t>(filebytes::GetLE(bytes, 168 + 4 * i, 4))));
  Agreement stats;
  ASSERT_TRUE(CheckAgainstReference(in, &stats));
  // Far tighter than the limits for random inputs, as this is one fixed input.
  EXPECT_LT(stats.worst_weight, 1e-5);
  EXPECT_LT(stats.worst_variance, 1e-9);
}

TEST(FrontierCheckWeightBounds, Cases) {
  struct Case {
    const char* name;
    std::vector<double> lo, hi;
    int want;
  };
  // The first case adds up to 1 without rounding, so it tests the limit itself. A lower bound of
  // -1e17 keeps the sum below 1 and has to be refused for its sign, while -0.0 compares equal to
  // zero and passes.
  const Case cases[] = {
      {"lower bounds summing to exactly 1", {0.25, 0.25, 0.5}, {1, 1, 1}, 1},
      {"upper equal to lower", {0.2, 0.3}, {0.2, 0.3}, 1},
      {"upper below lower", {0.2, 0.3}, {0.2, 0.29}, 0},
      {"lower bounds above 1", {0.6, 0.5}, {1, 1}, 0},
      {"NaN bound", {0.1, NAN}, {1, 1}, 0},
      {"infinite upper bound", {0.1, 0.1}, {1, INFINITY}, 0},
      {"infinite lower bound", {-INFINITY, 0.1}, {1, 1}, 0},
      {"negative lower bound", {-0.05, 0.5}, {1, 1}, 0},
      {"huge negative lower bound", {0.2, -1e17}, {1, 1}, 0},
      {"tiny negative lower bound", {-1e-300, 0.5}, {1, 1}, 0},
      {"negative zero lower bound", {-0.0, 0.5}, {1, 1}, 1},
      {"no classes", {}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckWeightBounds(static_cast<std::int32_t>(c.lo.size()), c.lo.data(), c.hi.data()), c.want);
  }
}

TEST(FrontierSortIndexAscending, EqualValuesKeepClassOrder) {
  const double v[6] = {3, 1, 2, 1, 3, 0};
  std::int32_t idx[6];
  SortIndexAscending(6, idx, v);
  // The sorted values are 0, 1, 1, 2, 3, 3; the equal ones keep the order 1 before 3 and 0 before
  // 4.
  EXPECT_EQ(std::vector<std::int32_t>(idx, idx + 6), (std::vector<std::int32_t>{5, 1, 3, 2, 0, 4}));
}

TEST(FrontierMaxReturnAllocation, GreedyFill) {
  {
    // Equal returns: the highest class numbers fill first.
    const double mu[3] = {5, 5, 5}, lo[3] = {0, 0, 0}, hi[3] = {0.5, 0.5, 0.5};
    std::int32_t idx[3];
    double w[3];
    SortIndexAscending(3, idx, mu);
    // The index is walked from its end, so classes 2 and 1 take 0.5 each and class 0 gets nothing.
    EXPECT_DOUBLE_EQ(MaxReturnAllocation(3, idx, mu, lo, hi, w), 5.0);
    EXPECT_EQ(std::vector<double>(w, w + 3), (std::vector<double>{0.0, 0.5, 0.5}));
    // The ordered variant takes the index from its front, so the same index now fills classes 0
    // and 1.
    MaxReturnAllocationOrdered(3, idx, mu, lo, hi, w);
    EXPECT_EQ(std::vector<double>(w, w + 3), (std::vector<double>{0.5, 0.5, 0.0}));
  }
  {
    // Start at the lower bounds, then the best class takes what is left.
    const double mu[3] = {2, 9, 4}, lo[3] = {0.1, 0.0, 0.2}, hi[3] = {1, 0.6, 1};
    std::int32_t idx[3];
    double w[3];
    SortIndexAscending(3, idx, mu);
    // The lower bounds use 0.3 and leave 0.7. Class 1 takes 0.6 up to its bound, and the last 0.1
    // lifts class 2 from 0.2 to 0.3.
    const double R = MaxReturnAllocation(3, idx, mu, lo, hi, w);
    EXPECT_NEAR(w[0], 0.1, 1e-15);
    EXPECT_NEAR(w[1], 0.6, 1e-15);
    EXPECT_NEAR(w[2], 0.3, 1e-15);
    EXPECT_NEAR(R, 0.2 + 5.4 + 1.2, 1e-12);
  }
  {
    // Too little room: the weights sum to less than one.
    const double mu[2] = {1, 2}, lo[2] = {0, 0}, hi[2] = {0.3, 0.4};
    std::int32_t idx[2];
    double w[2];
    SortIndexAscending(2, idx, mu);
    MaxReturnAllocation(2, idx, mu, lo, hi, w);
    // Both classes stop at their upper bounds, 0.3 + 0.4, and the missing 0.3 is not forced into
    // either.
    EXPECT_NEAR(w[0] + w[1], 0.7, 1e-15);
  }
}

struct Frontier {
  int result;
  std::vector<double> t, W;
};

// Allocates room for at least one point even when m is zero or negative, so the vector sizes stay
// valid and the call itself has to judge m.
Frontier Compute(const FrontierInputs& in, int m = 8) {
  Frontier f{0, std::vector<double>(m > 0 ? m : 1), std::vector<double>((m > 0 ? m : 1) * in.n)};
  f.result =
      ComputeFrontier(static_cast<std::int16_t>(in.n), static_cast<std::int16_t>(m), in.mu.data(),
                      in.sd.data(), in.corr.data(), in.lo.data(), in.hi.data(), f.t.data(), f.W.data());
  return f;
}

// A plain input that succeeds as it stands: uncorrelated classes, bounds 0 to 1, and both return
// and deviation rising with the class number.
FrontierInputs Simple(int n) {
  FrontierInputs in;
  in.n = n;
  in.mu.resize(n);
  in.sd.resize(n);
  in.lo.assign(n, 0.0);
  in.hi.assign(n, 1.0);
  in.corr.assign(n * n, 0.0);
  for (int i = 0; i < n; ++i) {
    in.mu[i] = 3.0 + i;
    in.sd[i] = 0.05 + 0.02 * i;
    in.corr[i * n + i] = 1.0;
  }
  return in;
}

TEST(FrontierCompute, SpecialQuadraticTerms) {
  {
    FrontierInputs in = Simple(7);
    in.sd.assign(7, 0.0);  // H entirely zero: accepted, no curvature
    const Frontier f = Compute(in);
    ASSERT_EQ(f.result, 1);
    for (int k = 0; k < 8; ++k) {
      double sum = 0.0;
      for (int i = 0; i < 7; ++i) sum += f.W[k * 7 + i];
      // The sum may miss 1 by 1e-6; the extra 1e-7 is for rounding.
      EXPECT_NEAR(sum, 1.0, 1.1e-6);
    }
  }
  {
    FrontierInputs in = Simple(7);
    in.sd[3] = 0.0;  // a zero row among others: semidefinite, accepted
    EXPECT_EQ(Compute(in).result, 1);
  }
  {
    FrontierInputs in = Simple(4);
    in.sd = {0.0, 0.1, 0.1, 0.1};  // a risk-free class beside an indefinite block
    // The zero deviation clears the first row and column of the covariance, and the indefinite
    // part lies in the other three classes. A check that stopped at the zero row would accept this
    // input.
    in.corr = {1, 0.5, 0.5, 0.5, 0.5, 1, 0.9, 0.9, 0.5, 0.9, 1, -0.9, 0.5, 0.9, -0.9, 1};
    EXPECT_EQ(Compute(in).result, 0);
  }
  {
    FrontierInputs in = Simple(7);
    // The covariance becomes the product of the deviation vector with itself, which has no
    // negative direction.
    for (double& c : in.corr) c = 1.0;  // rank one, semidefinite
    EXPECT_EQ(Compute(in).result, 1);
  }
  {
    FrontierInputs in = Simple(3);
    in.sd = {0.1, 0.1, 0.1};
    in.corr = {1, 0.9, 0.9, 0.9, 1, -0.9, 0.9, -0.9, 1};  // indefinite
    EXPECT_EQ(Compute(in).result, 0);
  }
  {
    EXPECT_EQ(Compute(Simple(21)).result, 0);  // beyond the test's order
  }
}

// The least-variance point puts as much as it can into classes without risk. The wanted weight is
// the smaller of their caps and what the others leave: six classes at 0.05 leave 0.7, and five at
// 0.1 leave 0.5 although the caps would allow 0.9.
TEST(FrontierCompute, FirstPointHoldsWhatTheBoundsAllowInRiskFreeClasses) {
  struct Case {
    const char* name;
    std::vector<int> risk_free;
    double hi;        // upper bound of each risk-free class
    double risky_lo;  // lower bound of every other class
    double want;      // total weight of the risk-free classes
  };
  const Case cases[] = {
      {"one class, unbounded", {0}, 1.0, 0.0, 1.0},
      {"one class in the middle", {3}, 1.0, 0.0, 1.0},
      {"one class capped at 0.6", {6}, 0.6, 0.0, 0.6},
      {"one class, others held at 0.05", {2}, 1.0, 0.05, 0.7},
      {"two classes, unbounded", {1, 5}, 1.0, 0.0, 1.0},
      {"two classes capped at 0.3", {0, 4}, 0.3, 0.0, 0.6},
      {"two classes, others held at 0.1", {2, 3}, 0.45, 0.1, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrontierInputs in = Simple(7);
    for (int i = 0; i < 7; ++i) in.lo[i] = c.risky_lo;
    for (int i : c.risk_free) {
      in.sd[i] = 0.0;
      in.lo[i] = 0.0;
      in.hi[i] = c.hi;
    }
    const Frontier f = Compute(in);
    ASSERT_EQ(f.result, 1);
    double held = 0.0;
    // The first n entries of W are the first point, the one with the least variance.
    for (int i : c.risk_free) held += f.W[i];
    EXPECT_NEAR(held, c.want, 2e-6);
    for (int i = 0; i < 7; ++i) EXPECT_GE(f.W[i], in.lo[i] - 1e-9);
  }
}

TEST(FrontierCompute, RejectionsAndFailures) {
  {
    FrontierInputs in = Simple(7);
    in.lo[2] = 0.5;
    in.hi[2] = 0.4;
    EXPECT_EQ(Compute(in).result, 7);
  }
  {
    FrontierInputs in = Simple(7);
    in.lo.assign(7, 0.15);  // 1.05
    EXPECT_EQ(Compute(in).result, 7);
  }
  // A frontier needs at least two points, since the spacing of the targets divides by the number
  // of steps between them.
  EXPECT_EQ(Compute(Simple(7), 1).result, 7);
  {
    FrontierInputs in = Simple(7);
    for (double& mu : in.mu) mu = -mu;  // no portfolio reaches the target 0
    EXPECT_EQ(Compute(in).result, 0);
  }
  // Values that are not finite in returns, deviations or correlations give 0, whereas bad bounds
  // give 7.
  for (double bad : {NAN, INFINITY, -INFINITY}) {
    FrontierInputs a = Simple(7), b = Simple(7), c = Simple(7);
    a.mu[1] = bad;
    b.sd[6] = bad;
    c.corr[2 * 7 + 5] = bad;
    EXPECT_EQ(Compute(a).result, 0);
    EXPECT_EQ(Compute(b).result, 0);
    EXPECT_EQ(Compute(c).result, 0);
  }
  {
    FrontierInputs in = Simple(7);
    in.corr[0] = NAN;  // the diagonal is never read
    EXPECT_EQ(Compute(in).result, 1);
  }
}

TEST(FrontierCompute, AsymmetricCorrelationsUseTheSymmetricPart) {
  FrontierInputs sym = testinputs::RandomInputs(77);
  FrontierInputs asym = sym;
  const int n = sym.n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      // Adding 0.3 on one side and taking it off on the other keeps the mean of each pair, and the
      // variance of a portfolio depends on nothing but that mean.
      asym.corr[i * n + j] = sym.corr[i * n + j] + 0.3;
      asym.corr[j * n + i] = sym.corr[j * n + i] - 0.3;
    }
  const Frontier a = Compute(sym), b = Compute(asym);
  ASSERT_EQ(a.result, 1);
  ASSERT_EQ(b.result, 1);
  for (std::size_t i = 0; i < a.W.size(); ++i) EXPECT_NEAR(a.W[i], b.W[i], 1e-12);
}

TEST(FrontierCompute, TargetsAreEvenlySpaced) {
  FrontierInputs in = testinputs::RandomInputs(5);
  const Frontier f = Compute(in);
  ASSERT_EQ(f.result, 1);
  // Eight points have seven steps between the first return and the greatest one.
  const double step = (f.t[7] - f.t[0]) / 7;
  for (int k = 1; k < 7; ++k) EXPECT_NEAR(f.t[k], f.t[0] + k * step, 1e-12);
  double ret0 = 0.0;
  for (int i = 0; i < 7; ++i) ret0 += f.W[i] * in.mu[i];
  // Exact equality holds because the same products are added in the same class order as in the
  // computation.
  EXPECT_EQ(f.t[0], ret0);
  // The first point is solved for a return of at least 0, and the solver may fall short by a small
  // tolerance.
  EXPECT_GE(f.t[0], -1e-7);
}

TEST(FrontierSolveFrontierPoint, OneTarget) {
  FrontierInputs in = Simple(2);
  in.mu = {1.0, 3.0};
  in.sd = {0.1, 0.1};
  std::vector<double> w(2);
  // Target 2.5 with sum 1 (within 1e-6): w1 = 0.75.
  ASSERT_EQ(SolveFrontierPoint(2, in.mu.data(), in.sd.data(), in.corr.data(), in.lo.data(), in.hi.data(), 2.5,
                               w.data()),
            1);
  EXPECT_NEAR(w[1], 0.75, 2e-6);
  // Even class 1 alone returns no more than 3, so 3.5 cannot be reached and the point fails with
  // 0.
  EXPECT_EQ(SolveFrontierPoint(2, in.mu.data(), in.sd.data(), in.corr.data(), in.lo.data(), in.hi.data(), 3.5,
                               w.data()),
            0);
  // The upper bound now lies below the lower bound of 0, which gives 7 although a return of 2
  // would be within reach.
  in.hi[0] = -1.0;
  EXPECT_EQ(SolveFrontierPoint(2, in.mu.data(), in.sd.data(), in.corr.data(), in.lo.data(), in.hi.data(), 2.0,
                               w.data()),
            7);
}

TEST(FrontierCompute, MessyInputsEndWithADocumentedResult) {
  // Bounds, returns, deviations and correlations drawn anyhow: many are
  // rejected, none may hang or give an unlisted result.
  std::mt19937 gen(99);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  int done = 0;
  for (int trial = 0; trial < 300; ++trial) {
    FrontierInputs in = Simple(7);
    for (int i = 0; i < 7; ++i) {
      in.lo[i] = u(gen) < 0.3 ? 0.0 : 0.3 * u(gen) - 0.05;
      // About one upper bound in ten falls below its lower bound, so many trials test the
      // rejection with 7.
      in.hi[i] = in.lo[i] + (u(gen) < 0.1 ? -0.01 : u(gen));
      in.mu[i] = 40.0 * u(gen) - 10.0;
      in.sd[i] = u(gen) < 0.05 ? 0.0 : 2.0 * u(gen);
    }
    const bool messy = u(gen) < 0.3;
    // Products of one factor per class, each below 0.9 in size, form a valid correlation matrix
    // with ones on the diagonal. The messy trials draw each pair on its own and are often
    // indefinite.
    std::vector<double> factor(7);
    for (double& v : factor) v = 1.8 * u(gen) - 0.9;
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < i; ++j)
        in.corr[i * 7 + j] = in.corr[j * 7 + i] = messy ? 2.0 * u(gen) - 1.0 : factor[i] * factor[j];
    const Frontier f = Compute(in);
    ASSERT_TRUE(f.result == 0 || f.result == 1 || f.result == 7) << trial;
    if (f.result != 1) continue;
    ++done;
    for (double w : f.W) EXPECT_TRUE(std::isfinite(w));
  }
  // Without this the test would also pass if every input were refused.
  EXPECT_GT(done, 10);
}

}  // namespace

}  // namespace frontier
