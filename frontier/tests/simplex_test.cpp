/*
 * Checks the simplex steps one at a time and then together: choosing the entering column, choosing
 * the pivot row, one pivot, and a run of pivots up to a bound. The two choices are tested on bare
 * arrays, while pivots and runs go through Tableau, which owns the arrays that the solver changes
 * in place. A pivot returns 1 when it was made, 2 at the optimum, 3 when the lowest cost is
 * clearly positive and 4 when no row can leave; a run returns 7 when its bound is used up.
 */
#include "frontier/simplex.h"

#include <gtest/gtest.h>

#include <vector>

namespace frontier {

namespace {

// A small tableau with its bookkeeping.
struct Tableau {
  // A column whose id is limit or more is an artificial; with limit equal to columns there are
  // none.
  std::int32_t rows, columns, limit;
  std::vector<double> T, rhs, cost;
  std::vector<std::int32_t> basis, ids;
  Tableau(std::int32_t r, std::int32_t c, std::int32_t lim)
      : rows(r), columns(c), limit(lim), T(r * c), rhs(r), cost(c), basis(r), ids(c) {
    // Ids start equal to the column numbers; a pivot sets one to -1 when it drops that column.
    for (std::int32_t j = 0; j < c; ++j) ids[j] = j;
  }
  double& at(int i, int j) { return T[i * columns + j]; }
  int Pivot() {
    return SimplexPivot(rows, columns, basis.data(), ids.data(), limit, T.data(), rhs.data(), cost.data());
  }
  // pivots may be null when the caller does not need the count.
  int RunAll(long* pivots, long bound = kMaxSimplexPivots) {
    return SimplexRun(rows, columns, basis.data(), ids.data(), limit, T.data(), rhs.data(), cost.data(),
                      pivots, bound);
  }
};

// x0 + x1 + s0 = 4 ; x0 + 3 x1 + s1 = 6 ; minimise -x0 - 2 x1 (optimum 3, 1).
Tableau SmallProgram() {
  // The slacks form the starting basis, so x0 = x1 = 0 and the right-hand sides 4 and 6 are the
  // slack values.
  Tableau t(2, 4, 4);
  t.T = {1, 1, 1, 0, 1, 3, 0, 1};
  t.rhs = {4, 6};
  t.basis = {2, 3};
  t.cost = {-1, -2, 0, 0};
  return t;
}

TEST(FrontierChooseEnteringColumn, ThresholdsAroundZero) {
  struct Case {
    double cost;
    int want;
  };
  // Costs within 1e-6 of zero count as zero, with both ends left out: -1e-6 still enters and 1e-6
  // is already positive.
  const Case cases[] = {{-1e-6, 1}, {-0.9e-6, 0}, {0.0, 0}, {0.9e-6, 0},
                        {1e-6, 3},  {0.5, 3},     {1.0, 3}, {-2.0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cost);
    const double costs[2] = {c.cost, 1.0};
    const std::int32_t ids[2] = {0, 1};
    std::int32_t column = 9;
    EXPECT_EQ(ChooseEnteringColumn(2, ids, 2, costs, &column), c.want);
    // A cost must be below 1.0 to be picked at all, so with both costs at 1.0 the column is -1.
    // The start value 9 shows that it is written.
    EXPECT_EQ(column, c.cost < 1.0 ? 0 : -1);
  }
}

TEST(FrontierChooseEnteringColumn, MostNegativeFirstOfEqualAndIdRule) {
  const double costs[4] = {-1.0, -3.0, -3.0, -5.0};
  std::int32_t ids[4] = {0, 1, 2, -1};
  std::int32_t column = -1;
  // Second phase (limit == columns): a dropped column may still be chosen.
  EXPECT_EQ(ChooseEnteringColumn(4, ids, 4, costs, &column), 1);
  EXPECT_EQ(column, 3);
  // First phase: dropped columns never enter; ties keep the lower column.
  EXPECT_EQ(ChooseEnteringColumn(4, ids, 2, costs, &column), 1);
  EXPECT_EQ(column, 1);
}

TEST(FrontierChoosePivotRow, RatioTestWithDegenerateBonus) {
  struct Case {
    std::vector<double> column, rhs;
    int want_result, want_row;
  };
  // An ordinary row scores e / r and the highest score leaves; a row with r at zero scores e +
  // 1e6. In the last case row 0 scores 1000001 and row 1 scores 1e7 / 2 = 5000000, so row 1 wins.
  const Case cases[] = {
      {{1.0, 2.0, 1.0}, {4.0, 4.0, 1.0}, 1, 2},     // smallest ratio r / e
      {{1.0, 1.0}, {2.0, 2.0}, 1, 0},               // first of equal ones
      {{0.5, 1.0}, {0.0, 1e-7}, 1, 1},              // a later degenerate row wins
      {{2.0, 1e-7}, {0.0, 1.0}, 1, 0},              // entries <= 1e-6 are skipped
      {{1e-6, -3.0, 0.0}, {1.0, 1.0, 0.0}, 4, -1},  // unbounded
      {{1.0, 5.0}, {0.0, 1.0}, 1, 0},               // the bonus beats an ordinary row
      {{1.0, 1e7}, {0.0, 2.0}, 1, 1},               // unless its e / r exceeds e + 1e6
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(k);
    const std::int32_t rows = static_cast<std::int32_t>(c.column.size());
    std::int32_t row = 9;
    const int r = ChoosePivotRow(rows, 1, c.column.data(), c.rhs.data(), &row, 0);
    EXPECT_EQ(r, c.want_result);
    EXPECT_EQ(row, c.want_row);
  }
}

TEST(FrontierSimplexPivot, UnboundedLeavesTableauAlone) {
  Tableau t(2, 3, 3);
  // An entry of exactly 1e-6 is too small to pivot on and the other is negative, so column 0
  // enters but no row can leave.
  t.at(0, 0) = 1e-6;
  t.at(1, 0) = -2.0;
  t.at(0, 1) = 1.0;
  t.at(1, 2) = 1.0;
  t.rhs = {1.0, 2.0};
  t.basis = {1, 2};
  t.cost = {-1.0, 0.0, 0.0};
  const Tableau before = t;
  EXPECT_EQ(t.Pivot(), 4);
  EXPECT_EQ(t.T, before.T);
  EXPECT_EQ(t.rhs, before.rhs);
  EXPECT_EQ(t.cost, before.cost);
}

TEST(FrontierSimplexPivot, NoColumnAndOptimal) {
  Tableau t(1, 2, 2);
  t.at(0, 0) = 1.0;
  t.rhs = {1.0};
  t.cost = {1.0, 2.0};
  EXPECT_EQ(t.Pivot(), 3);
  t.cost = {0.0, 2.0};
  EXPECT_EQ(t.Pivot(), 2);
}

TEST(FrontierSimplexPivot, PivotMakesAUnitColumn) {
  Tableau t = SmallProgram();
  // Column 1 enters at cost -2. The ratios are 4 / 1 and 6 / 3, so row 1 leaves, and row 0 keeps 4
  // - 2 = 2.
  ASSERT_EQ(t.Pivot(), 1);
  EXPECT_EQ(t.basis[1], 1);
  EXPECT_NEAR(t.at(1, 1), 1.0, 1e-15);
  EXPECT_NEAR(t.at(0, 1), 0.0, 1e-15);
  EXPECT_NEAR(t.cost[1], 0.0, 1e-15);
  EXPECT_NEAR(t.rhs[0], 2.0, 1e-15);
  EXPECT_NEAR(t.rhs[1], 2.0, 1e-15);
  // The run ends at the optimum x0 = 3, x1 = 1.
  long pivots = 0;
  // After the first pivot x0 still costs -1 + 2/3 = -1/3. Its ratios are 3 and 6, so row 0 leaves
  // and one more pivot reaches the optimum.
  EXPECT_EQ(t.RunAll(&pivots), 2);
  EXPECT_EQ(pivots, 1);
  std::vector<double> x(4, 0.0);
  for (int i = 0; i < 2; ++i) x[t.basis[i]] = t.rhs[i];
  EXPECT_NEAR(x[0], 3.0, 1e-12);
  EXPECT_NEAR(x[1], 1.0, 1e-12);
}

TEST(FrontierSimplexPivot, DegeneratePivotKeepsRightHandSides) {
  Tableau t(2, 3, 3);
  t.T = {2, 1, 0, 1, 0, 1};
  t.rhs = {0.0, 5.0};
  t.basis = {1, 2};
  t.cost = {-1, 0, 0};
  // Row 0 has right-hand side 0, so the step length is 0: x0 enters the basis at zero and row 1
  // keeps 5 - 1 x 0 = 5.
  ASSERT_EQ(t.Pivot(), 1);
  EXPECT_EQ(t.basis[0], 0);
  EXPECT_EQ(t.rhs[0], 0.0);
  EXPECT_EQ(t.rhs[1], 5.0);
}

TEST(FrontierSimplexPivot, LeavingArtificialIsDropped) {
  // Column 1 is the artificial (limit 1) of the only row.
  Tableau t(1, 2, 1);
  t.T = {1, 1};
  t.rhs = {3};
  t.basis = {1};
  t.cost = {-1, 0};
  ASSERT_EQ(t.Pivot(), 1);
  EXPECT_EQ(t.basis[0], 0);
  // Marked as dropped, the artificial cannot enter again while the first phase runs.
  EXPECT_EQ(t.ids[1], -1);
}

TEST(FrontierSimplexRun, StopsAtItsPivotBound) {
  Tableau t = SmallProgram();
  // The program needs two pivots, so a bound of 1 runs out before the optimum.
  EXPECT_EQ(t.RunAll(nullptr, 1), 7);
}

}  // namespace

}  // namespace frontier
