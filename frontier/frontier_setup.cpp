#include "frontier/frontier_setup.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "frontier/dense_matrix.h"

namespace frontier {

FrontierStats frontier_stats;

// Every row is a "<=" row, so a minimum is stored negated: row 0 is the return floor, rows 1 and 2
// hold the weight sum from above and below. The row order must match BuildConstraintBounds.
void BuildConstraintMatrix(std::int32_t n, const double* mu, double* A) {
  for (std::int32_t j = 0; j < n; ++j) {
    A[0 * n + j] = -mu[j];
    A[1 * n + j] = 1.0;
    A[2 * n + j] = -1.0;
  }
  for (std::int32_t k = 0; k < n; ++k)
    for (std::int32_t j = 0; j < n; ++j) {
      // For n = 7 the lower bounds take rows 3 to 9 and the upper bounds rows 10 to 16.
      A[(3 + k) * n + j] = j == k ? -1.0 : 0.0;
      A[(3 + n + k) * n + j] = j == k ? 1.0 : 0.0;
    }
}

void BuildConstraintBounds(std::int32_t n, double target, const double* lo, const double* hi, double* b) {
  // A target of 0.05 gives -mu.x <= -0.05, that is, a return of at least 0.05.
  b[0] = -target;
  // Kept as the stored frontiers were computed: the weights sum to one
  // within a band of 1e-6 either way.
  b[1] = 1.000001;
  b[2] = -0.999999;
  for (std::int32_t j = 0; j < n; ++j) {
    b[3 + j] = -lo[j];
    b[3 + n + j] = hi[j];
  }
}

// Deviations of 0.1 and 0.2 with a correlation of 0.5 give an entry of -0.01; the diagonal takes
// the correlation as 1.
void BuildCovarianceTerm(std::int32_t n, const double* sd, const double* corr, double* H) {
  for (std::int32_t r = 0; r < n; ++r)
    for (std::int32_t c = 0; c < n; ++c) {
      if (r == c) {
        H[r * n + c] = -(sd[r] * sd[r]);
        continue;
      }
      // The solver's gradient 2H.x holds for a symmetric H only; the
      // symmetric part changes nothing for a symmetric correlation matrix.
      const double rho = (corr[r * n + c] + corr[c * n + r]) / 2.0;
      H[r * n + c] = -(rho * sd[c] * sd[r]);
    }
}

// Return enters the program only through constraint row 0, so the objective is variance alone.
void ZeroLinearTerm(std::int32_t n, double* c) {
  for (std::int32_t i = 0; i < n; ++i) c[i] = 0.0;
}

// The four arrays must already have their sizes from AllocateProblem, since the builders write
// through raw pointers.
void SetupFrontierProblem(std::int32_t n, std::int32_t /*rows*/, const double* mu, double target,
                          const double* lo, const double* hi, const double* sd, const double* corr,
                          QPProblem* problem) {
  BuildConstraintMatrix(n, mu, problem->A.data());
  BuildConstraintBounds(n, target, lo, hi, problem->b.data());
  BuildCovarianceTerm(n, sd, corr, problem->H.data());
  ZeroLinearTerm(n, problem->c.data());
}

int CheckWeightBounds(std::int32_t n, const double* lo, const double* hi) {
  double sum = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    // An infinite bound would turn the program's arithmetic into NaN.
    if (!std::isfinite(lo[i]) || !std::isfinite(hi[i])) return 0;
    // Weights are shares of one portfolio: none can be held below zero, and
    // a lower bound below it would start the greedy last point outside the
    // portfolios the solver reaches.
    if (lo[i] < 0.0) return 0;
    if (!(hi[i] >= lo[i])) return 0;
    sum += lo[i];
  }
  return sum <= 1.0;
}

void SortIndexAscending(std::int32_t n, std::int32_t* idx, const double* values) {
  if (n < 1) return;
  idx[0] = 0;
  for (std::int32_t i = 1; i < n; ++i) {
    std::int32_t pos = i;
    // The strict comparison keeps ties in class order: values 5, 3, 5 give the index 1, 0, 2.
    while (pos > 0 && values[idx[pos - 1]] > values[i]) {
      idx[pos] = idx[pos - 1];
      --pos;
    }
    idx[pos] = i;
  }
}

namespace {

double GreedyFill(std::int32_t n, const std::int32_t* idx, const double* mu, const double* lo,
                  const double* hi, double* w, bool backward) {
  double s = 0.0, R = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    w[i] = lo[i];
    s += lo[i];
    R += mu[i] * lo[i];
  }
  for (std::int32_t step = 0; step < n; ++step) {
    if (s >= 0.99999) break;
    const std::int32_t j = idx[backward ? n - 1 - step : step];
    const double room = hi[j] - lo[j];
    const double g = room < 1.0 - s ? room : 1.0 - s;
    s += g;
    w[j] += g;
    R += mu[j] * g;
  }
  return R;
}

bool AllFinite(std::size_t count, const double* v) {
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// The correlations that are read: every entry but the diagonal.
bool OffDiagonalFinite(std::int32_t n, const double* corr) {
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j)
      if (i != j && !std::isfinite(corr[i * n + j])) return false;
  return true;
}

}  // namespace

double MaxReturnAllocation(std::int32_t n, const std::int32_t* idx, const double* mu, const double* lo,
                           const double* hi, double* w) {
  return GreedyFill(n, idx, mu, lo, hi, w, true);
}

double MaxReturnAllocationOrdered(std::int32_t n, const std::int32_t* idx, const double* mu, const double* lo,
                                  const double* hi, double* w) {
  return GreedyFill(n, idx, mu, lo, hi, w, false);
}

int ComputeFrontier(std::int16_t n16, std::int16_t m16, const double* mu, const double* sd,
                    const double* corr, const double* lo, const double* hi, double* t, double* W) {
  const std::int32_t n = n16, m = m16;
  frontier_stats = FrontierStats{};
  // Must come before the conversion to size_t, which would turn a negative n into a huge count.
  if (n < 0) return kFrontierBadBounds;
  const std::size_t un = static_cast<std::size_t>(n);
  if (!AllFinite(un, mu) || !AllFinite(un, sd) || !OffDiagonalFinite(n, corr)) return kFrontierFailed;
  if (!CheckWeightBounds(n, lo, hi)) return kFrontierBadBounds;
  if (m < 2) return kFrontierBadBounds;

  // One return row, two sum rows and two bound rows per class: 17 for n = 7.
  const std::int32_t rows = 2 * n + 3;
  QPWorkspace work;
  QPProblem problem;
  if (!AllocateQPWorkspace(n, rows, &work) || !AllocateProblem(n, rows, &problem) ||
      !CheckProblem(problem, n, rows))
    return kFrontierBadBounds;

  SetupFrontierProblem(n, rows, mu, 0.0, lo, hi, sd, corr, &problem);
  // A covariance that is positive semidefinite is a convex program, also
  // with zero-deviation classes (cash), whose zero rows the leading-minor
  // test would refuse; the scale-free test accepts exactly those and still
  // refuses an indefinite one. The order stays within the matrix routines'.
  if (n > kMaxMatrixOrder || !CheckNegativeSemidefinite(problem.H.data(), n)) return kFrontierFailed;

  // Writes the answer straight into row k of W. QPSolve clears the workspace first, so work.pivots
  // covers this solve alone and can be added up.
  auto solve = [&](std::int32_t k) {
    const int r = QPSolve(n, rows, problem.A.data(), problem.b.data(), problem.H.data(), problem.c.data(),
                          W + k * n, &work);
    ++frontier_stats.solves;
    frontier_stats.pivots += work.pivots;
    if (work.answer_is_point) ++frontier_stats.point_answers;
    return r;
  };

  // -0.0 does not compare below 0.0, so BuildKKTTableau leaves this row's sign alone.
  problem.b[0] = -0.0;
  if (solve(0) != kQPSolved) return kFrontierFailed;
  // Taken from the solved weights, because the constraint only sets a floor of zero.
  t[0] = 0.0;
  for (std::int32_t i = 0; i < n; ++i) t[0] += W[0 * n + i] * mu[i];

  std::vector<std::int32_t> idx(un);
  SortIndexAscending(n, idx.data(), mu);
  t[m - 1] = MaxReturnAllocation(n, idx.data(), mu, lo, hi, W + (m - 1) * n);

  // The earlier m >= 2 test keeps the divisor above zero. Ends of 0.03 and 0.10 with m = 8 give a
  // step of 0.01 and targets 0.04 to 0.09.
  const double step = (t[m - 1] - t[0]) / (m - 1);
  double target = t[0] + step;
  for (std::int32_t k = 1; k <= m - 2; ++k) {
    // Records the target asked for; the solved weights may return more.
    t[k] = target;
    problem.b[0] = -t[k];
    if (solve(k) != kQPSolved) return kFrontierFailed;
    target += step;  // accumulated, not recomputed from t[0]
  }
  return kFrontierDone;
}

// Allocates its own workspace on each call and leaves frontier_stats alone. Only the bounds are
// tested for finite values, so the caller must vouch for mu, sd and corr.
int SolveFrontierPoint(std::int32_t n, const double* mu, const double* sd, const double* corr,
                       const double* lo, const double* hi, double target, double* w) {
  if (!CheckWeightBounds(n, lo, hi)) return kFrontierBadBounds;
  const std::int32_t rows = 2 * n + 3;
  QPWorkspace work;
  QPProblem problem;
  AllocateQPWorkspace(n, rows, &work);
  AllocateProblem(n, rows, &problem);
  SetupFrontierProblem(n, rows, mu, target, lo, hi, sd, corr, &problem);
  const int r =
      QPSolve(n, rows, problem.A.data(), problem.b.data(), problem.H.data(), problem.c.data(), w, &work);
  return r == kQPSolved ? 1 : 0;
}

}  // namespace frontier
