/*
 * Improves a basic solution in place, exchanging one basic variable at a time, on arrays the
 * caller owns. A step picks a column from the reduced costs, then a row from that column and the
 * right-hand side, and changes the arrays only when both exist. The cost row must already be
 * reduced against the starting basis, since a pivot only carries it forward.
 */
#include "frontier/simplex.h"

namespace frontier {

namespace {

// The id rule: in the second phase (limit == columns) pivots skip dropped
// columns; in the first phase dropped columns may not enter.
bool MayEnter(const std::int32_t* column_ids, std::int32_t limit, std::int32_t columns, std::int32_t j) {
  return limit == columns || column_ids[j] != -1;
}
bool PivotUpdates(const std::int32_t* column_ids, std::int32_t limit, std::int32_t columns, std::int32_t j) {
  return limit != columns || column_ids[j] != -1;
}

}  // namespace

int ChooseEnteringColumn(std::int32_t columns, const std::int32_t* column_ids, std::int32_t limit,
                         const double* cost_row, std::int32_t* column) {
  // Starting at 1.0 means a cost of 1.0 or more is never chosen; the strict comparison below gives
  // ties to the lowest column.
  double best = 1.0;
  std::int32_t chosen = -1;
  for (std::int32_t j = 0; j < columns; ++j) {
    if (!MayEnter(column_ids, limit, columns, j)) continue;
    if (cost_row[j] < best) {
      best = cost_row[j];
      chosen = j;
    }
  }
  *column = chosen;
  if (chosen == -1) return 3;
  // Costs within 1e-6 of zero count as zero, so rounding noise starts no pivot: a lowest cost of
  // -1e-7 ends as optimal, while -0.01 enters.
  if (best >= 1e-6) return 3;
  if (best <= -1e-6) return 1;
  return 0;
}

int ChoosePivotRow(std::int32_t rows, std::int32_t columns, const double* tableau, const double* rhs,
                   std::int32_t* row, std::int32_t column) {
  // The score is e / r, so the largest score marks the smallest ratio r / e. After e = 2, r = 4
  // (score 0.5), a row with e = 3, r = 3 wins because 3 > 3 * 0.5.
  double score = 0.0;
  std::int32_t chosen = -1;
  for (std::int32_t i = 0; i < rows; ++i) {
    const double e = tableau[i * columns + column];
    const double r = rhs[i];
    if (e <= 1e-6) continue;
    if (r <= 1e-6) {
      // Kept as the solver always chose: a degenerate row takes the choice
      // with a fixed bonus, whatever came before.
      chosen = i;
      score = e + 1000000.0;
    } else if (e > r * score) {
      chosen = i;
      score = e / r;
    }
  }
  *row = chosen;
  return chosen == -1 ? 4 : 1;
}

void PivotOn(std::int32_t rows, std::int32_t columns, std::int32_t* basis, std::int32_t* column_ids,
             std::int32_t limit, double* tableau, double* rhs, double* cost_row, std::int32_t r,
             std::int32_t c) {
  bool every_column = true;
  for (std::int32_t j = 0; j < columns && every_column; ++j)
    every_column = PivotUpdates(column_ids, limit, columns, j);
  double* pivot_row = tableau + r * columns;
  // Both values are copied first because the loop overwrites column c in the pivot row and the
  // cost row.
  const double p = 1.0 / pivot_row[c];
  const double g = cost_row[c];
  for (std::int32_t j = 0; j < columns; ++j) {
    if (!every_column && !PivotUpdates(column_ids, limit, columns, j)) continue;
    pivot_row[j] *= p;
    cost_row[j] -= pivot_row[j] * g;
  }
  rhs[r] *= p;
  for (std::int32_t i = 0; i < rows; ++i) {
    if (i == r) continue;
    double* row = tableau + i * columns;
    const double f = row[c];
    // The tableau is sparse: a row without the entering column keeps its
    // values (subtracting a zero multiple changes at most the sign of a zero).
    if (f == 0.0) continue;
    if (every_column) {
      for (std::int32_t j = 0; j < columns; ++j) row[j] -= pivot_row[j] * f;
    } else {
      for (std::int32_t j = 0; j < columns; ++j)
        if (PivotUpdates(column_ids, limit, columns, j)) row[j] -= pivot_row[j] * f;
    }
    rhs[i] -= rhs[r] * f;
  }
  // The leaving id must be read before basis[r] is overwritten. With limit == columns no column id
  // reaches limit, so nothing is dropped.
  if (basis[r] >= limit) column_ids[basis[r]] = -1;
  basis[r] = column_ids[c];
}

int SimplexPivot(std::int32_t rows, std::int32_t columns, std::int32_t* basis, std::int32_t* column_ids,
                 std::int32_t limit, double* tableau, double* rhs, double* cost_row) {
  std::int32_t c = -1;
  const int entering = ChooseEnteringColumn(columns, column_ids, limit, cost_row, &c);
  if (entering == 0) return kSimplexOptimal;
  if (entering == 3) return kSimplexNoColumn;
  if (entering != 1) return kSimplexFailed;
  std::int32_t r = -1;
  const int leaving = ChoosePivotRow(rows, columns, tableau, rhs, &r, c);
  if (leaving == 4) return kSimplexUnbounded;
  if (leaving != 1) return kSimplexFailed;
  PivotOn(rows, columns, basis, column_ids, limit, tableau, rhs, cost_row, r, c);
  return kSimplexPivoted;
}

int SimplexRun(std::int32_t rows, std::int32_t columns, std::int32_t* basis, std::int32_t* column_ids,
               std::int32_t limit, double* tableau, double* rhs, double* cost_row, long* pivots,
               long max_pivots) {
  for (long taken = 0;; ++taken) {
    // Tested before the step, so a run that has used up max_pivots returns 7 without checking
    // whether it has just become optimal.
    if (taken >= max_pivots) return kSimplexFailed;
    const int result = SimplexPivot(rows, columns, basis, column_ids, limit, tableau, rhs, cost_row);
    if (result != kSimplexPivoted) return result;
    if (pivots) ++*pivots;
  }
}

}  // namespace frontier
