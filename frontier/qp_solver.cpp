#include "frontier/qp_solver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "frontier/simplex.h"

namespace frontier {

namespace {

std::size_t Size(std::int32_t count) { return static_cast<std::size_t>(count); }

bool NearZero(double v) { return -1e-6 < v && v < 1e-6; }

// An entry of a real column smaller than this in magnitude counts as zero
// when deciding whether a row left to an artificial is redundant.
constexpr double kZeroEntry = 1e-9;

void FillAnswer(std::int32_t n, const double* z, double* x) {
  for (std::int32_t i = 0; i < n; ++i) x[i] = z[i] > 0.0 ? z[i] : 0.0;
}

// The complementarity gap z . complement(z) of a vector over 2N columns.
double Gap(std::int32_t N, const double* z, double* scratch) {
  ComplementVector(N, z, scratch);
  return VecDot(2 * N, z, scratch);
}

}  // namespace

double VecDot(std::int32_t len, const double* a, const double* b) {
  double sum = 0.0;
  for (std::int32_t i = len - 1; i >= 0; --i) sum += a[i] * b[i];
  return sum;
}

void VecSub(std::int32_t len, const double* a, const double* b, double* out) {
  for (std::int32_t i = len - 1; i >= 0; --i) out[i] = a[i] - b[i];
}

void VecCopy(std::int32_t len, double* dst, const double* src) {
  for (std::int32_t i = len - 1; i >= 0; --i) dst[i] = src[i];
}

void VecScale(std::int32_t len, const double* v, double s, double* out) {
  for (std::int32_t i = len - 1; i >= 0; --i) out[i] = v[i] * s;
}

int AllocateProblem(std::int32_t n, std::int32_t m, QPProblem* problem) {
  problem->A.assign(Size(m) * Size(n), 0.0);
  problem->b.assign(Size(m), 0.0);
  problem->H.assign(Size(n) * Size(n), 0.0);
  problem->c.assign(Size(n), 0.0);
  return 1;
}

int CheckProblem(const QPProblem& problem, std::int32_t n, std::int32_t m) {
  return problem.A.size() == Size(m) * Size(n) && problem.b.size() == Size(m) &&
         problem.H.size() == Size(n) * Size(n) && problem.c.size() == Size(n);
}

void FreeProblem(QPProblem* problem) { *problem = QPProblem{}; }

int AllocateQPWorkspace(std::int32_t n, std::int32_t m, QPWorkspace* work) {
  const std::int32_t N = n + m;
  work->n = n;
  work->m = m;
  work->N = N;
  work->basis.assign(Size(N), 0);
  work->column_ids.assign(3 * Size(N), 0);
  work->tableau.assign(Size(N) * 3 * Size(N), 0.0);
  work->rhs.assign(Size(N), 0.0);
  work->cost_row.assign(3 * Size(N), 0.0);
  work->vertex.assign(2 * Size(N), 0.0);
  work->vertex_complement.assign(2 * Size(N), 0.0);
  work->point.assign(2 * Size(N), 0.0);
  work->linear_cost.assign(2 * Size(N), 0.0);
  work->direction.assign(2 * Size(N), 0.0);
  work->cost_difference.assign(2 * Size(N), 0.0);
  work->phase_one_cost.assign(3 * Size(N), 0.0);
  return 1;
}

void FreeQPWorkspace(QPWorkspace* work) { *work = QPWorkspace{}; }

void InitQPWorkspace(QPWorkspace* work) {
  for (auto* v : {&work->basis, &work->column_ids}) std::fill(v->begin(), v->end(), 0);
  for (auto* v :
       {&work->tableau, &work->rhs, &work->cost_row, &work->vertex, &work->vertex_complement, &work->point,
        &work->linear_cost, &work->direction, &work->cost_difference, &work->phase_one_cost})
    std::fill(v->begin(), v->end(), 0.0);
  work->rows = work->N;
  work->columns = 3 * work->N;
  work->pivots = 0;
  work->answer_is_point = false;
}

void ReducedCosts(std::int32_t rows, std::int32_t columns, const std::int32_t* basis, const double* tableau,
                  double* cost_row, const double* cost_vector) {
  for (std::int32_t j = 0; j < columns; ++j) cost_row[j] = cost_vector[j];
  for (std::int32_t i = 0; i < rows; ++i) {
    const double cb = cost_vector[basis[i]];
    for (std::int32_t j = 0; j < columns; ++j) cost_row[j] -= tableau[i * columns + j] * cb;
  }
}

void ComplementVector(std::int32_t N, const double* source, double* target) {
  for (std::int32_t i = 0; i < N; ++i) {
    target[i] = source[N + i];
    target[N + i] = source[i];
  }
}

void ExtractBasicSolution(std::int32_t width, std::int32_t rows, const std::int32_t* basis, const double* rhs,
                          double* X) {
  for (std::int32_t j = 0; j < width; ++j) X[j] = 0.0;
  for (std::int32_t i = 0; i < rows; ++i)
    if (basis[i] < width) X[basis[i]] = rhs[i];
}

void BuildKKTTableau(std::int32_t n, std::int32_t m, const double* A, const double* b, const double* H,
                     const double* c, QPWorkspace* work) {
  const std::int32_t N = work->N;
  const std::int32_t W = 3 * N;
  double* T = work->tableau.data();
  for (std::int32_t i = 0; i < N; ++i) work->basis[Size(i)] = 2 * N + i;
  for (std::int32_t j = 0; j < W; ++j) work->column_ids[Size(j)] = j;
  for (std::int32_t i = 0; i < m; ++i) {
    for (std::int32_t j = 0; j < n; ++j) T[i * W + j] = A[i * n + j];
    T[i * W + n + i] = 1.0;
    work->rhs[Size(i)] = b[i];
  }
  for (std::int32_t k = 0; k < n; ++k) {
    double* row = T + (m + k) * W;
    for (std::int32_t j = 0; j < n; ++j) row[j] = -2.0 * H[k * n + j];
    row[N + k] = -1.0;
    for (std::int32_t l = 0; l < m; ++l) row[N + n + l] = A[l * n + k];
    work->rhs[Size(m + k)] = c[k];
  }
  for (std::int32_t i = 0; i < N; ++i) {
    if (!(work->rhs[Size(i)] < 0.0)) continue;  // 0.0 and -0.0 stay as they are
    for (std::int32_t j = 0; j < W; ++j) T[i * W + j] = -T[i * W + j];
    work->rhs[Size(i)] = -work->rhs[Size(i)];
  }
  for (std::int32_t i = 0; i < N; ++i) T[i * W + 2 * N + i] = 1.0;
  for (std::int32_t j = 0; j < W; ++j) work->phase_one_cost[Size(j)] = j >= 2 * N ? 1.0 : 0.0;
  work->rows = N;
  work->columns = W;
  ReducedCosts(N, W, work->basis.data(), T, work->cost_row.data(), work->phase_one_cost.data());
}

int QPPhaseOne(QPWorkspace* work) {
  const std::int32_t N = work->N;
  const std::int32_t W = 3 * N;
  double* T = work->tableau.data();
  std::int32_t* basis = work->basis.data();
  int r = SimplexRun(N, W, basis, work->column_ids.data(), 2 * N, T, work->rhs.data(), work->cost_row.data(),
                     &work->pivots);
  for (std::int32_t j = 2 * N; j < W; ++j) work->column_ids[Size(j)] = -1;
  for (std::int32_t i = 0; i < N; ++i)
    if (basis[i] >= 2 * N && work->rhs[Size(i)] > 1e-6) return kQPInfeasible;
  if (r != kSimplexOptimal) return r;

  // An artificial still basic (at a value of at most 1e-6) may leave its row
  // only when the row is zero in every real column; otherwise deleting the
  // row would drop a constraint. Pivot it out on the row's largest entry,
  // at value zero so no other row moves.
  std::vector<char> is_basic(2 * Size(N), 0);
  for (std::int32_t i = 0; i < N; ++i)
    if (basis[i] < 2 * N) is_basic[Size(basis[i])] = 1;
  for (std::int32_t i = 0; i < N; ++i) {
    if (basis[i] < 2 * N) continue;
    std::int32_t best = -1;
    double best_size = kZeroEntry;
    for (std::int32_t j = 0; j < 2 * N; ++j) {
      const double size = std::fabs(T[i * W + j]);
      if (!is_basic[Size(j)] && size > best_size) {
        best = j;
        best_size = size;
      }
    }
    if (best < 0) continue;  // a redundant row: deleted below
    work->rhs[Size(i)] = 0.0;
    PivotOn(N, W, basis, work->column_ids.data(), 2 * N, T, work->rhs.data(), work->cost_row.data(), i, best);
    is_basic[Size(best)] = 1;
    ++work->pivots;
  }
  ExtractBasicSolution(2 * N, N, basis, work->rhs.data(), work->vertex.data());

  // Compact: drop the redundant rows and the artificial columns.
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < N; ++i) {
    if (basis[i] >= 2 * N) continue;
    for (std::int32_t j = 0; j < 2 * N; ++j) T[kept * 2 * N + j] = T[i * W + j];
    basis[kept] = basis[i];
    work->rhs[Size(kept)] = work->rhs[Size(i)];
    ++kept;
  }
  work->rows = kept;
  work->columns = 2 * N;
  return r;
}

int QPPivotStep(QPWorkspace* work) {
  const std::int32_t N = work->N;
  const int r = SimplexPivot(work->rows, work->columns, work->basis.data(), work->column_ids.data(), 2 * N,
                             work->tableau.data(), work->rhs.data(), work->cost_row.data());
  if (r == kSimplexPivoted) ++work->pivots;
  if (r == kSimplexPivoted || r == kSimplexOptimal)
    ExtractBasicSolution(2 * N, work->rows, work->basis.data(), work->rhs.data(), work->vertex.data());
  return r;
}

int QPSolve(std::int32_t n, std::int32_t m, const double* A, const double* b, const double* H,
            const double* c, double* x, QPWorkspace* work) {
  InitQPWorkspace(work);
  BuildKKTTableau(n, m, A, b, H, c, work);
  const std::int32_t N = work->N;
  const std::int32_t L = 2 * N;
  double* X = work->vertex.data();
  double* Xc = work->vertex_complement.data();
  double* p = work->point.data();
  double* d = work->linear_cost.data();
  double* o = work->direction.data();
  double* w = work->cost_difference.data();

  const int first = QPPhaseOne(work);
  if (first != kSimplexOptimal) {
    FillAnswer(n, X, x);
    return first;
  }

  auto new_linear_cost = [&] {
    ComplementVector(N, p, d);
    ReducedCosts(work->rows, work->columns, work->basis.data(), work->tableau.data(), work->cost_row.data(),
                 d);
  };
  VecCopy(L, p, X);
  new_linear_cost();
  // The linearised gap at the vertex, which the pivots are to halve.
  double target = VecDot(L, d, X);
  if (NearZero(target)) {
    FillAnswer(n, X, x);
    return kQPSolved;
  }

  for (long step = 0; step < kMaxFrankWolfeSteps; ++step) {
    const int r = QPPivotStep(work);
    if (r != kSimplexPivoted && r != kSimplexOptimal) {
      FillAnswer(n, X, x);
      return r;
    }
    const double vertex_gap = Gap(N, X, Xc);
    if (NearZero(vertex_gap)) {
      FillAnswer(n, X, x);
      return kQPSolved;
    }
    // Keep pivoting until the linearised gap at the vertex is down to half;
    // a linear optimum that has not got there goes on to the line search.
    if (r == kSimplexPivoted && 0.5 * target < VecDot(L, d, X)) continue;

    // Exact line search of the gap on the segment from p to X.
    VecSub(L, p, X, o);
    ComplementVector(N, X, Xc);
    VecSub(L, d, Xc, w);
    const double slope = VecDot(L, d, o);
    const double curvature = VecDot(L, w, o);
    // No curvature along the step (as with all deviations 0): the gap is
    // linear there, so a full step when it falls towards X, none otherwise.
    const double t = curvature > 0.0 ? slope / curvature : slope > 0.0 ? 1.0 : 0.0;
    if (t >= 1.0) {
      target = vertex_gap;
      VecCopy(L, p, X);
      new_linear_cost();
      continue;
    }
    if (!(t > 0.0)) {
      // The vertex is no better than p on the linearised gap. At the linear
      // optimum p is then a minimiser of the gap, and a gap that still does
      // not pass will never pass.
      if (NearZero(Gap(N, p, o))) {
        FillAnswer(n, p, x);
        work->answer_is_point = true;
        return kQPSolved;
      }
      if (r == kSimplexOptimal) {
        FillAnswer(n, X, x);
        return kQPFailed;
      }
      target = VecDot(L, d, X);
      continue;
    }
    VecScale(L, o, t, o);
    VecSub(L, p, o, p);
    new_linear_cost();
    target = VecDot(L, d, X);
    // Only a point whose own gap passes is an answer.
    if (NearZero(VecDot(L, d, p))) {
      FillAnswer(n, p, x);
      work->answer_is_point = true;
      return kQPSolved;
    }
  }
  FillAnswer(n, X, x);
  return kQPFailed;
}

}  // namespace frontier
