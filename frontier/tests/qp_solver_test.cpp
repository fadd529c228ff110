/*
 * Checks the quadratic solver on small programs: maximise c.x + x.H.x subject to A.x <= b and x >=
 * 0. Answers come from closed forms or, for random programs, from a reference that tries active
 * sets. Solve gives a program a fresh workspace, while the tests on pivots, reuse and tableau
 * layout drive the workspace themselves. A tableau built by hand needs allocation, then
 * initialisation, then the build, before the first phase can run. Result 2 means solved and 3
 * means the first phase found no feasible tableau.
 */
#include "frontier/qp_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "frontier/tests/reference_qp.h"

namespace frontier {

namespace {

struct Program {
  const char* name;
  int n, m;
  std::vector<double> A, b, H, c;
};

// rows is the tableau height after the solve: n + m, less any rows the solver deleted.
struct Solved {
  int result;
  std::vector<double> x;
  std::int32_t rows;
};

// x starts at -1, a value x >= 0 rules out, so an entry the solver did not write shows up in the
// checks.
Solved Solve(const Program& p) {
  QPWorkspace work;
  AllocateQPWorkspace(p.n, p.m, &work);
  Solved s{0, std::vector<double>(p.n, -1.0), 0};
  s.result = QPSolve(p.n, p.m, p.A.data(), p.b.data(), p.H.data(), p.c.data(), s.x.data(), &work);
  s.rows = work.rows;
  return s;
}

TEST(FrontierQPSolve, ClosedFormAnswers) {
  struct Case {
    Program p;
    std::vector<double> want;
  };
  // A row "at least" is written negated: x0 + 2 x1 >= 2 becomes {-1, -2} with b = -2, and its
  // nearest point is 2 (1, 2) / 5 = (0.4, 0.8). An equality is a pair of opposite rows. With
  // variances 0.01 and 0.04 the first share is 0.04 / 0.05 = 0.8, scaled by 0.999999 because the
  // smallest allowed sum has the least variance.
  const Case cases[] = {
      {{"nearest point with x0 + x1 >= 1", 2, 1, {-1, -1}, {-1}, {-1, 0, 0, -1}, {0, 0}}, {0.5, 0.5}},
      {{"nearest point with x0 + 2 x1 >= 2", 2, 1, {-1, -2}, {-2}, {-1, 0, 0, -1}, {0, 0}}, {0.4, 0.8}},
      {{"interior maximum of 2 x0 + 4 x1 - |x|^2", 2, 1, {1, 1}, {10}, {-1, 0, 0, -1}, {2, 4}}, {1.0, 2.0}},
      {{"maximum on the bound x1 >= 0", 2, 1, {1, 1}, {10}, {-1, 0, 0, -1}, {2, -4}}, {1.0, 0.0}},
      {{"two assets, least variance",
        2,
        2,
        {1, 1, -1, -1},
        {1.000001, -0.999999},
        {-0.01, 0, 0, -0.04},
        {0, 0}},
       {0.8 * 0.999999, 0.2 * 0.999999}},
      {{"two assets, first capped at 0.6",
        2,
        3,
        {1, 1, -1, -1, 1, 0},
        {1, -1, 0.6},
        {-0.01, 0, 0, -0.04},
        {0, 0}},
       {0.6, 0.4}},
      {{"three weights on the simplex",
        3,
        2,
        {1, 1, 1, -1, -1, -1},
        {1, -1},
        {-1, 0, 0, 0, -2, 0, 0, 0, -1},
        {0, 0, 0}},
       {0.4, 0.2, 0.4}},
      {{"three weights with a target return",
        3,
        3,
        {1, 1, 1, -1, -1, -1, -1, -2, -3},
        {1, -1, -2.5},
        {-1, 0, 0, 0, -1, 0, 0, 0, -1},
        {0, 0, 0}},
       {1.0 / 12, 1.0 / 3, 7.0 / 12}},
      {{"correlated pair", 2, 2, {1, 1, -1, -1}, {1, -1}, {-0.04, -0.01, -0.01, -0.09}, {0, 0}},
       // w0 = (s1^2 - c) / (s0^2 + s1^2 - 2c) = 0.08 / 0.11
       {0.08 / 0.11, 0.03 / 0.11}},
      {{"linear program", 2, 1, {1, 1}, {1}, {0, 0, 0, 0}, {1, 2}}, {0.0, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p.name);
    const Solved s = Solve(c.p);
    ASSERT_EQ(s.result, 2);
    for (int i = 0; i < c.p.n; ++i) EXPECT_NEAR(s.x[i], c.want[i], 1e-9) << "x" << i;
  }
}

TEST(FrontierQPSolve, InfeasibleAndUnboundedPrograms) {
  const Program infeasible[] = {
      {"x0 + x1 <= 1 and >= 2", 2, 2, {1, 1, -1, -1}, {1, -2}, {-1, 0, 0, -1}, {0, 0}},
      {"x0 <= -1 with x >= 0", 1, 1, {1}, {-1}, {-1}, {0}},
  };
  for (const Program& p : infeasible) {
    SCOPED_TRACE(p.name);
    const Solved s = Solve(p);
    EXPECT_EQ(s.result, 3);
    // A failed solve must still replace the -1 fill with values that are not negative.
    for (double v : s.x) EXPECT_GE(v, 0.0);
  }
  // An unbounded program has no Karush-Kuhn-Tucker point: its tableau has no
  // feasible solution, so the first phase reports it.
  const Program unbounded[] = {
      {"linear, x0 free upward", 2, 1, {-1, 1}, {1}, {0, 0, 0, 0}, {1, 0}},
      {"no curvature along x0", 2, 1, {0, 1}, {1}, {0, 0, 0, -1}, {1, 0}},
  };
  for (const Program& p : unbounded) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(Solve(p).result, 3);
  }
}

TEST(FrontierQPSolve, ArtificialLeftAtZeroIsPivotedOutNotDeleted) {
  // x <= 1 and x >= 1: the first phase ends with an artificial basic at zero
  // in a row that is not zero. Deleting that row loses x >= 1 (answer 0).
  const Program p{"x = 1", 1, 2, {1, -1}, {1, -1}, {-1}, {0}};
  const Solved s = Solve(p);
  ASSERT_EQ(s.result, 2);
  EXPECT_NEAR(s.x[0], 1.0, 1e-12);
  // n + m = 3: two constraint rows and one stationarity row.
  EXPECT_EQ(s.rows, 3);  // no row was deleted
}

TEST(FrontierQPSolve, VertexOfFirstPhaseCanBeTheAnswer) {
  // Least x.x with x0 + x1 <= 1: the first phase's vertex x = 0 already has
  // no complementarity gap, so the second phase takes no pivot.
  const Program p{"x = 0", 2, 1, {1, 1}, {1}, {-1, 0, 0, -1}, {0, 0}};
  // Running the first phase alone gives the pivot count that the full solve below must match; a
  // higher count there would mean the second phase pivoted.
  QPWorkspace phase_one;
  AllocateQPWorkspace(2, 1, &phase_one);
  InitQPWorkspace(&phase_one);
  BuildKKTTableau(2, 1, p.A.data(), p.b.data(), p.H.data(), p.c.data(), &phase_one);
  ASSERT_EQ(QPPhaseOne(&phase_one), 2);

  QPWorkspace work;
  AllocateQPWorkspace(2, 1, &work);
  std::vector<double> x(2, -1.0);
  ASSERT_EQ(QPSolve(2, 1, p.A.data(), p.b.data(), p.H.data(), p.c.data(), x.data(), &work), 2);
  EXPECT_EQ(work.pivots, phase_one.pivots);
  EXPECT_EQ(x, (std::vector<double>{0.0, 0.0}));
}

// Both programs have n = 2 and m = 1, so one workspace fits them. They alternate because a
// tableau, basis or cost left over from a would spoil b, whose x1 is 0.5 and not 0.8.
TEST(FrontierQPSolve, WorkspaceServesManySolves) {
  const Program a{"a", 2, 1, {-1, -2}, {-2}, {-1, 0, 0, -1}, {0, 0}};
  const Program b{"b", 2, 1, {-1, -1}, {-1}, {-1, 0, 0, -1}, {0, 0}};
  QPWorkspace work;
  AllocateQPWorkspace(2, 1, &work);
  std::vector<double> x(2);
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(QPSolve(2, 1, a.A.data(), a.b.data(), a.H.data(), a.c.data(), x.data(), &work), 2);
    EXPECT_NEAR(x[1], 0.8, 1e-9);
    ASSERT_EQ(QPSolve(2, 1, b.A.data(), b.b.data(), b.H.data(), b.c.data(), x.data(), &work), 2);
    EXPECT_NEAR(x[1], 0.5, 1e-9);
  }
}

TEST(FrontierBuildKKTTableau, NegatesOnlyRowsBelowZero) {
  // N = 4 rows and W = 12 columns: x at 0, slacks at 1 to 3, v at 4, u at 5 to 7, artificials at 8
  // to 11. The m constraint rows come first, then the n stationarity rows.
  const int n = 1, m = 3, N = n + m, W = 3 * N;
  const double A[3] = {2.0, 3.0, 5.0};
  const double b[3] = {-0.0, 0.0, -1.0};
  const double H[1] = {-1.0};
  const double c[1] = {-4.0};
  QPWorkspace work;
  AllocateQPWorkspace(n, m, &work);
  InitQPWorkspace(&work);
  BuildKKTTableau(n, m, A, b, H, c, &work);
  const double* T = work.tableau.data();
  EXPECT_EQ(T[0 * W + 0], 2.0);   // b = -0.0 is not negated
  EXPECT_EQ(T[1 * W + 0], 3.0);   // b = 0.0 neither
  EXPECT_EQ(T[2 * W + 0], -5.0);  // b = -1 is
  // The slack changes sign with its row, so it cannot start in the basis at a value of zero or
  // more; the artificial does.
  EXPECT_EQ(T[2 * W + n + 2], -1.0);
  EXPECT_EQ(work.rhs[2], 1.0);
  // Stationarity row (c = -4, negated): 2H.x = -2, -v, A^T in the u columns.
  EXPECT_EQ(T[3 * W + 0], -2.0);
  EXPECT_EQ(T[3 * W + N], 1.0);
  EXPECT_EQ(T[3 * W + N + n + 0], -2.0);
  // A[2] enters here as given, 5, and turns to -5 only through this row's own negation, not
  // through that of constraint row 2.
  EXPECT_EQ(T[3 * W + N + n + 2], -5.0);
  EXPECT_EQ(work.rhs[3], 4.0);
  for (int i = 0; i < N; ++i) {
    EXPECT_EQ(T[i * W + 2 * N + i], 1.0);  // artificials after the negation
    EXPECT_EQ(work.basis[i], 2 * N + i);
  }
}

TEST(FrontierQPVectors, ComplementSwapsHalves) {
  const double z[4] = {1, 2, 3, 4};
  double out[4];
  ComplementVector(2, z, out);
  EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{3, 4, 1, 2}));
  // Each pair is counted twice: 3 + 8 + 3 + 8 = 22. For a tableau solution, whose halves are (x,
  // slacks) and (v, u), this product is twice the complementarity gap.
  EXPECT_EQ(VecDot(4, z, out), 2 * (1 * 3 + 2 * 4));
  // The output is also an input here, so the subtraction must work in place.
  VecSub(4, z, out, out);
  EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{-2, -2, 2, 2}));
  VecScale(4, out, 0.5, out);
  EXPECT_EQ(out[3], 1.0);
}

// Small random programs against the active-set reference.
TEST(FrontierQPSolve, AgreesWithReferenceOnRandomPrograms) {
  std::mt19937 gen(2024);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int solvable = 0;
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(trial);
    reference::GeneralProgram p;
    // n is 2 or 3 and m is 2 to 4, so the reference has at most 2^7 = 128 sets to try.
    p.n = 2 + trial % 2;
    p.m = 2 + trial % 3;
    const int n = p.n, m = p.m;
    std::vector<double> F(n * n);
    for (double& f : F) f = u(gen);
    p.H.assign(n * n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        // F F^T plus 0.05 on the diagonal is positive definite, so H is negative definite and the
        // maximum is unique. That is what allows comparing the points themselves and not just
        // their objective values.
        double s = i == j ? 0.05 : 0.0;
        for (int k = 0; k < n; ++k) s += F[i * n + k] * F[j * n + k];
        p.H[i * n + j] = -s;
      }
    p.c.resize(n);
    for (double& c : p.c) c = 2.0 * u(gen);
    p.A.resize(m * n);
    for (double& a : p.A) a = u(gen);
    p.b.resize(m);
    for (double& b : p.b) b = u(gen);
    std::vector<double> want;
    const bool feasible = reference::SolveGeneral(p, &want);
    QPWorkspace work;
    AllocateQPWorkspace(n, m, &work);
    std::vector<double> x(n);
    const int r = QPSolve(n, m, p.A.data(), p.b.data(), p.H.data(), p.c.data(), x.data(), &work);
    if (!feasible) {
      EXPECT_EQ(r, 3);
      continue;
    }
    ++solvable;
    ASSERT_EQ(r, 2);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], want[i], 1e-7);
  }
  // Guards against a run in which nearly every program is infeasible and few points get compared.
  EXPECT_GT(solvable, 150);
}

}  // namespace

}  // namespace frontier
