// The efficient frontier: m points for n asset classes with a lower and an
// upper weight per class. Point 0 is the least-variance portfolio with a
// non-negative expected return, point m-1 the greatest-return allocation
// (filled greedily), and the points between them least-variance portfolios
// at evenly spaced target returns, each one quadratic program.
#pragma once

#include <cstdint>

#include "frontier/qp_solver.h"

namespace frontier {

// Results of ComputeFrontier.
enum : int {
  kFrontierFailed = 0,     // the frontier cannot be computed
  kFrontierDone = 1,       // all m points computed
  kFrontierBadBounds = 7,  // bounds rejected, or no work arrays
};

// Counters of the last ComputeFrontier (for measurements).
struct FrontierStats {
  long solves = 0;
  long pivots = 0;
  long point_answers = 0;  // solves answered by the Frank-Wolfe point
};
extern FrontierStats frontier_stats;

// mu, sd (fractions), corr (n x n row-major), lo, hi: inputs; t[m] and
// W[m x n] (row k = point k): outputs. Needs m >= 2 (7 otherwise).
// Input that is not finite, or a quadratic term that is not negative
// semidefinite, gives 0.
int ComputeFrontier(std::int16_t n, std::int16_t m, const double* mu, const double* sd, const double* corr,
                    const double* lo, const double* hi, double* t, double* W);

// Fills A, b, H and c of the program for one target return (rows = 2n + 3).
void SetupFrontierProblem(std::int32_t n, std::int32_t rows, const double* mu, double target,
                          const double* lo, const double* hi, const double* sd, const double* corr,
                          QPProblem* problem);
void BuildConstraintMatrix(std::int32_t n, const double* mu, double* A);
void BuildConstraintBounds(std::int32_t n, double target, const double* lo, const double* hi, double* b);
// H = -(covariance), from the symmetric part of corr; the diagonal of corr
// is never read.
void BuildCovarianceTerm(std::int32_t n, const double* sd, const double* corr, double* H);
void ZeroLinearTerm(std::int32_t n, double* c);

// 1 when every bound is finite, hi[i] >= lo[i] and the lower bounds sum to at
// most 1.0; else 0.
int CheckWeightBounds(std::int32_t n, const double* lo, const double* hi);

// idx lists the classes in ascending order of value; equal values keep
// their class order.
void SortIndexAscending(std::int32_t n, std::int32_t* idx, const double* values);

// Greedy greatest-return allocation: w starts at lo and the classes are
// filled up to hi from the last idx entry backward until the weights sum to
// 0.99999. Returns the expected return.
double MaxReturnAllocation(std::int32_t n, const std::int32_t* idx, const double* mu, const double* lo,
                           const double* hi, double* w);
// The same walking idx from its first entry forward.
double MaxReturnAllocationOrdered(std::int32_t n, const std::int32_t* idx, const double* mu, const double* lo,
                                  const double* hi, double* w);

// One least-variance portfolio for a target return, without the definiteness
// test: 1 when solved, 0 when not, 7 when the bounds are rejected.
int SolveFrontierPoint(std::int32_t n, const double* mu, const double* sd, const double* corr,
                       const double* lo, const double* hi, double target, double* w);

}  // namespace frontier
