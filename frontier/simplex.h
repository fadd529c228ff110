// Simplex steps on the quadratic-programming solver's tableau: entering
// column by the most negative reduced cost, pivot row by a ratio test that
// favours degenerate rows, one Gauss-Jordan pivot that also updates the cost
// row and the basis, and a bounded loop of pivots.
//
// The tableau has `rows` x `columns` doubles, row-major. `limit` is the first
// artificial column. When limit == columns (second phase) every column may
// enter and pivots skip dropped columns (id -1); otherwise (first phase)
// dropped columns may not enter and pivots update every column.
#pragma once

#include <cstdint>

namespace frontier {

// Result codes of the simplex steps.
enum : int {
  kSimplexPivoted = 1,
  kSimplexOptimal = 2,
  kSimplexNoColumn = 3,
  kSimplexUnbounded = 4,
  kSimplexFailed = 7,
};

// Pivot steps one run may take before it gives up (result 7); far above what
// a solvable problem of the frontier's size needs.
constexpr long kMaxSimplexPivots = 20000;

// 1 with *column set, 0 optimal, 3 no usable column.
int ChooseEnteringColumn(std::int32_t columns, const std::int32_t* column_ids, std::int32_t limit,
                         const double* cost_row, std::int32_t* column);

// 1 with *row set, 4 unbounded (no entry of the column above 1e-6).
int ChoosePivotRow(std::int32_t rows, std::int32_t columns, const double* tableau, const double* rhs,
                   std::int32_t* row, std::int32_t column);

// Gauss-Jordan step on (row, column): the pivot row is scaled, the cost row
// and every other row are cleared in the column, and the column's id becomes
// the row's basic variable; an artificial that leaves is dropped.
void PivotOn(std::int32_t rows, std::int32_t columns, std::int32_t* basis, std::int32_t* column_ids,
             std::int32_t limit, double* tableau, double* rhs, double* cost_row, std::int32_t row,
             std::int32_t column);

// 1 pivoted, 2 optimal, 3 no usable column, 4 unbounded, 7 otherwise.
int SimplexPivot(std::int32_t rows, std::int32_t columns, std::int32_t* basis, std::int32_t* column_ids,
                 std::int32_t limit, double* tableau, double* rhs, double* cost_row);

// SimplexPivot while it returns 1; the first other result. After
// max_pivots pivots the run stops with 7 (degenerate cycling must not hang
// the program). *pivots, when given, grows by the pivots taken.
int SimplexRun(std::int32_t rows, std::int32_t columns, std::int32_t* basis, std::int32_t* column_ids,
               std::int32_t limit, double* tableau, double* rhs, double* cost_row, long* pivots = nullptr,
               long max_pivots = kMaxSimplexPivots);

}  // namespace frontier
