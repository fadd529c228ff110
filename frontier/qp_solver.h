// Quadratic programs: maximize c.x + x.H.x subject to A.x <= b (m rows) and
// x >= 0, with H negative semidefinite and symmetric.
//
// The Karush-Kuhn-Tucker conditions are one linear tableau of N = n + m rows
// over the columns (x, y, v, u, artificials): A.x + y = b and
// -2H.x - v + A^T.u = c. A first simplex phase on the artificials finds a
// basic solution; the second phase drives the complementarity gap
// z . complement(z) = 2 (x.v + y.u) to zero by the Frank-Wolfe method, taking
// its linearised subproblems one simplex pivot at a time.
#pragma once

#include <cstdint>
#include <vector>

namespace frontier {

// The four problem arrays, zero-filled by AllocateProblem, filled by the
// caller: A (m x n row-major), b (m), H (n x n row-major), c (n).
struct QPProblem {
  std::vector<double> A, b, H, c;
};

// The solver's work space for one size, shared by every solve of a sweep and
// cleared at the start of each solve.
struct QPWorkspace {
  std::int32_t n = 0, m = 0, N = 0;       // sizes it was allocated for
  std::int32_t rows = 0, columns = 0;     // the tableau's current shape
  std::vector<std::int32_t> basis;        // N: basic column of each row
  std::vector<std::int32_t> column_ids;   // 3N: j, or -1 once dropped
  std::vector<double> tableau;            // N x 3N, later N' x 2N
  std::vector<double> rhs;                // N
  std::vector<double> cost_row;           // 3N reduced costs
  std::vector<double> vertex;             // 2N: the basic solution X
  std::vector<double> vertex_complement;  // 2N
  std::vector<double> point;              // 2N: the Frank-Wolfe iterate p
  std::vector<double> linear_cost;        // 2N: d = complement(p)
  std::vector<double> direction;          // 2N: o = p - X
  std::vector<double> cost_difference;    // 2N: w = d - complement(X)
  std::vector<double> phase_one_cost;     // 3N: 1.0 on the artificials
  long pivots = 0;                        // pivots taken by the last solve
  bool answer_is_point = false;           // the last answer was p, not a vertex
};

// Results of QPSolve.
enum : int {
  kQPSolved = 2,
  kQPInfeasible = 3,
  kQPUnbounded = 4,
  kQPFailed = 7,
};

// Frank-Wolfe iterations the second phase may take before it gives up (7).
constexpr long kMaxFrankWolfeSteps = 20000;

// Memory comes from the standard allocator: a failed allocation throws
// std::bad_alloc, which the program turns into exit code 1.
int AllocateProblem(std::int32_t n, std::int32_t m, QPProblem* problem);
// 1 when all four arrays exist with the sizes for n and m, else 0.
int CheckProblem(const QPProblem& problem, std::int32_t n, std::int32_t m);
void FreeProblem(QPProblem* problem);
int AllocateQPWorkspace(std::int32_t n, std::int32_t m, QPWorkspace* work);
void FreeQPWorkspace(QPWorkspace* work);

// 2 solved (x holds the solution), 3 infeasible or no column could enter,
// 4 unbounded, 7 any other failure (including the iteration bounds).
// On every result x[i] = max(0, z[i]) for the last answer z read: a vertex,
// or the Frank-Wolfe point when its own gap passed; zeros when the first
// phase ended before a vertex was read.
int QPSolve(std::int32_t n, std::int32_t m, const double* A, const double* b, const double* H,
            const double* c, double* x, QPWorkspace* work);

// Vector routines, all running from the last element to the first.
double VecDot(std::int32_t len, const double* a, const double* b);
void VecSub(std::int32_t len, const double* a, const double* b, double* out);
void VecCopy(std::int32_t len, double* dst, const double* src);
void VecScale(std::int32_t len, const double* v, double s, double* out);

// Internal steps, open for tests.
void InitQPWorkspace(QPWorkspace* work);
void BuildKKTTableau(std::int32_t n, std::int32_t m, const double* A, const double* b, const double* H,
                     const double* c, QPWorkspace* work);
void ReducedCosts(std::int32_t rows, std::int32_t columns, const std::int32_t* basis, const double* tableau,
                  double* cost_row, const double* cost_vector);
void ComplementVector(std::int32_t N, const double* source, double* target);
void ExtractBasicSolution(std::int32_t width, std::int32_t rows, const std::int32_t* basis, const double* rhs,
                          double* X);
int QPPhaseOne(QPWorkspace* work);
int QPPivotStep(QPWorkspace* work);

}  // namespace frontier
