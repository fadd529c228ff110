// An independent solver for the frontier's programs, for checking the
// production solver: minimise w.S.w subject to sum(w) = 1, mu.w >= target and
// lo <= w <= hi, by trying every active set (each weight at its lower bound,
// at its upper bound or free; the return row active or not) and keeping the
// best feasible stationary point. Exact for a positive definite S; for a
// semidefinite S (zero-deviation classes) the least variance is exact though
// the weights reaching it need not be unique. Meant for a handful of classes
// only (3^n active sets).
#pragma once

#include <cmath>
#include <vector>

namespace frontier {

namespace reference {

// Solves the dense system M z = r (size k) by Gaussian elimination with
// partial pivoting; false when it is singular.
inline bool SolveLinear(std::vector<double> M, std::vector<double> r, int k, std::vector<double>* z) {
  for (int col = 0; col < k; ++col) {
    int piv = col;
    for (int i = col + 1; i < k; ++i)
      if (std::fabs(M[i * k + col]) > std::fabs(M[piv * k + col])) piv = i;
    if (std::fabs(M[piv * k + col]) < 1e-13) return false;
    if (piv != col) {
      for (int j = 0; j < k; ++j) std::swap(M[piv * k + j], M[col * k + j]);
      std::swap(r[piv], r[col]);
    }
    for (int i = col + 1; i < k; ++i) {
      const double f = M[i * k + col] / M[col * k + col];
      for (int j = col; j < k; ++j) M[i * k + j] -= f * M[col * k + j];
      r[i] -= f * r[col];
    }
  }
  z->assign(k, 0.0);
  for (int i = k - 1; i >= 0; --i) {
    double s = r[i];
    for (int j = i + 1; j < k; ++j) s -= M[i * k + j] * (*z)[j];
    (*z)[i] = s / M[i * k + i];
  }
  return true;
}

struct Program {
  int n = 0;
  std::vector<double> cov;  // n x n, symmetric positive definite
  std::vector<double> mu, lo, hi;
  double target = 0.0;
};

inline double Variance(const Program& p, const std::vector<double>& w) {
  double v = 0.0;
  for (int i = 0; i < p.n; ++i)
    for (int j = 0; j < p.n; ++j) v += w[i] * p.cov[i * p.n + j] * w[j];
  return v;
}

// The least-variance weights, or false when no active set gives a feasible
// point (the program is infeasible).
inline bool Solve(const Program& p, std::vector<double>* best) {
  const int n = p.n;
  int sets = 1;
  for (int i = 0; i < n; ++i) sets *= 3;
  double best_value = INFINITY;
  std::vector<double> w(n);
  std::vector<int> state(n);  // 0 lower, 1 upper, 2 free
  for (int code = 0; code < sets; ++code) {
    int rest = code;
    bool duplicate = false;
    for (int i = 0; i < n; ++i) {
      state[i] = rest % 3;
      rest /= 3;
      if (state[i] == 1 && p.hi[i] == p.lo[i]) duplicate = true;
    }
    if (duplicate) continue;
    for (int with_return = 0; with_return < 2; ++with_return) {
      std::vector<int> free_vars;
      double fixed_sum = 0.0, fixed_return = 0.0;
      for (int i = 0; i < n; ++i) {
        if (state[i] == 2) {
          free_vars.push_back(i);
          continue;
        }
        w[i] = state[i] == 0 ? p.lo[i] : p.hi[i];
        fixed_sum += w[i];
        fixed_return += p.mu[i] * w[i];
      }
      const int f = static_cast<int>(free_vars.size());
      const int k = f + 1 + with_return;
      // Stationarity 2 S_ff w_f + 2 S_fF w_F - lambda 1 - gamma mu_f = 0,
      // then the sum row and (when active) the return row.
      std::vector<double> M(k * k, 0.0), r(k, 0.0);
      for (int a = 0; a < f; ++a) {
        const int i = free_vars[a];
        for (int b = 0; b < f; ++b) M[a * k + b] = 2.0 * p.cov[i * n + free_vars[b]];
        double fixed = 0.0;
        for (int j = 0; j < n; ++j)
          if (state[j] != 2) fixed += 2.0 * p.cov[i * n + j] * w[j];
        r[a] = -fixed;
        M[a * k + f] = -1.0;
        if (with_return) M[a * k + f + 1] = -p.mu[i];
      }
      for (int b = 0; b < f; ++b) M[f * k + b] = 1.0;
      r[f] = 1.0 - fixed_sum;
      if (with_return) {
        for (int b = 0; b < f; ++b) M[(f + 1) * k + b] = p.mu[free_vars[b]];
        r[f + 1] = p.target - fixed_return;
      }
      std::vector<double> z;
      if (!SolveLinear(M, r, k, &z)) continue;
      for (int a = 0; a < f; ++a) w[free_vars[a]] = z[a];
      bool feasible = true;
      double sum = 0.0, ret = 0.0;
      for (int i = 0; i < n; ++i) {
        if (w[i] < p.lo[i] - 1e-10 || w[i] > p.hi[i] + 1e-10) feasible = false;
        sum += w[i];
        ret += p.mu[i] * w[i];
      }
      if (!feasible || std::fabs(sum - 1.0) > 1e-9 || ret < p.target - 1e-10) continue;
      const double value = Variance(p, w);
      if (value < best_value) {
        best_value = value;
        *best = w;
      }
    }
  }
  return best_value < INFINITY;
}

// A general small program: maximise c.x + x.H.x subject to A.x <= b and
// x >= 0, H negative definite (n variables, m rows). Every set of at most n
// active constraints is tried; the best feasible stationary point is kept.
struct GeneralProgram {
  int n = 0, m = 0;
  std::vector<double> A, b, H, c;
};

inline double Objective(const GeneralProgram& p, const std::vector<double>& x) {
  double v = 0.0;
  for (int i = 0; i < p.n; ++i) {
    v += p.c[i] * x[i];
    for (int j = 0; j < p.n; ++j) v += x[i] * p.H[i * p.n + j] * x[j];
  }
  return v;
}

// Row r of the constraints G.x <= h: the rows of A, then -x <= 0.
inline double ConstraintRow(const GeneralProgram& p, int r, int j) {
  if (r < p.m) return p.A[r * p.n + j];
  return r - p.m == j ? -1.0 : 0.0;
}
inline double ConstraintBound(const GeneralProgram& p, int r) { return r < p.m ? p.b[r] : 0.0; }

inline bool SolveGeneral(const GeneralProgram& p, std::vector<double>* best) {
  const int n = p.n, rows = p.m + p.n;
  double best_value = -INFINITY;
  for (int set = 0; set < (1 << rows); ++set) {
    std::vector<int> active;
    for (int r = 0; r < rows; ++r)
      if (set & (1 << r)) active.push_back(r);
    const int a = static_cast<int>(active.size());
    if (a > n) continue;
    const int k = n + a;
    // -2H x + G_S^T lambda = c ; G_S x = h_S
    std::vector<double> M(k * k, 0.0), rhs(k, 0.0);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) M[i * k + j] = -(p.H[i * n + j] + p.H[j * n + i]);
      for (int q = 0; q < a; ++q) M[i * k + n + q] = ConstraintRow(p, active[q], i);
      rhs[i] = p.c[i];
    }
    for (int q = 0; q < a; ++q) {
      for (int j = 0; j < n; ++j) M[(n + q) * k + j] = ConstraintRow(p, active[q], j);
      rhs[n + q] = ConstraintBound(p, active[q]);
    }
    std::vector<double> z;
    if (!SolveLinear(M, rhs, k, &z)) continue;
    std::vector<double> x(z.begin(), z.begin() + n);
    bool feasible = true;
    for (int r = 0; r < rows && feasible; ++r) {
      double g = 0.0;
      for (int j = 0; j < n; ++j) g += ConstraintRow(p, r, j) * x[j];
      if (g > ConstraintBound(p, r) + 1e-9) feasible = false;
    }
    if (!feasible) continue;
    const double value = Objective(p, x);
    if (value > best_value) {
      best_value = value;
      *best = x;
    }
  }
  return best_value > -INFINITY;
}

}  // namespace reference

}  // namespace frontier
