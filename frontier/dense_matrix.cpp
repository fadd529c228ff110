/*
 * Provides small dense matrix routines on square row-major arrays, where element (i, j) sits at i
 * * n + j. LUDecompose is the base of Determinant, which CheckDefinite applies to growing leading
 * blocks. CheckNegativeSemidefinite answers a related question by its own symmetric elimination
 * and works on heap storage, so the order limit of the LU routines does not bind it. The remaining
 * routines transpose, multiply, print and take a Cholesky factor.
 */
#include "frontier/dense_matrix.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace frontier {

// Factors M in place, column by column, with scaled row pivoting. Afterwards U is on and above the
// diagonal and L below it, its diagonal of ones implied. Entry j of `permutation` names the row
// swapped with row j at that step, and `parity` is 1 or -1 for an even or odd number of swaps.
int LUDecompose(double* M, std::int32_t n, std::int32_t* permutation, std::int32_t* parity) {
  if (n > kMaxMatrixOrder) return 0;
  double scale[kMaxMatrixOrder];
  *parity = 1;
  for (std::int32_t i = 0; i < n; ++i) {
    double big = 0.0;
    for (std::int32_t j = 0; j < n; ++j) big = std::fmax(big, std::fabs(M[i * n + j]));
    // A row of zeros has no scale, so the matrix is refused as singular.
    if (big == 0.0) return 0;
    scale[i] = 1.0 / big;
  }
  for (std::int32_t j = 0; j < n; ++j) {
    for (std::int32_t i = 0; i < j; ++i) {
      double sum = M[i * n + j];
      for (std::int32_t k = 0; k < i; ++k) sum -= M[i * n + k] * M[k * n + j];
      M[i * n + j] = sum;
    }
    double big = 0.0;
    std::int32_t pivot = j;
    for (std::int32_t i = j; i < n; ++i) {
      double sum = M[i * n + j];
      for (std::int32_t k = 0; k < j; ++k) sum -= M[i * n + k] * M[k * n + j];
      M[i * n + j] = sum;
      const double merit = scale[i] * std::fabs(sum);
      if (merit >= big) {  // on equal merits the later row wins
        big = merit;
        pivot = i;
      }
    }
    if (pivot != j) {
      for (std::int32_t k = 0; k < n; ++k) std::swap(M[pivot * n + k], M[j * n + k]);
      *parity = -*parity;
      // Row j's old scale moves along with the row; scale[j] itself is not read again.
      scale[pivot] = scale[j];
    }
    permutation[j] = pivot;
    // A zero pivot becomes tiny so that the division below works. A singular matrix can thus still
    // succeed: rows (1, 2) and (2, 4) end with the pivots 2 and 1e-20 after one swap, a
    // determinant of -2e-20.
    if (M[j * n + j] == 0.0) M[j * n + j] = 1e-20;
    const double inv = 1.0 / M[j * n + j];
    for (std::int32_t i = j + 1; i < n; ++i) M[i * n + j] *= inv;
  }
  return 1;
}

// Overwrites M with its factors, so callers that still need the matrix pass a copy.
int Determinant(double* M, std::int32_t k, double* det) {
  std::int32_t permutation[kMaxMatrixOrder];
  std::int32_t parity = 1;
  if (k > kMaxMatrixOrder || !LUDecompose(M, k, permutation, &parity)) {
    *det = 0.0;
    return 0;
  }
  // Each row swap flips the determinant's sign, so the product of the pivots starts from the
  // parity.
  double d = parity;
  for (std::int32_t i = 0; i < k; ++i) d *= M[i * k + i];
  *det = d;
  return 1;
}

void CopyLeadingBlock(const double* source, double* target, std::int32_t n, std::int32_t k) {
  for (std::int32_t i = 0; i < k; ++i)
    for (std::int32_t j = 0; j < k; ++j) target[i * k + j] = source[i * n + j];
}

// Tests for negative definiteness through the leading minors, whose signs must alternate starting
// with minus. For rows (-2, 1) and (1, -2) the minors are -2 and 3, so g is -2 and then -3, and
// the matrix passes.
int CheckDefinite(const double* H, std::int32_t n) {
  if (n > kMaxMatrixOrder) return 0;
  bool all_zero = true;
  for (std::int32_t i = 0; i < n * n; ++i)
    if (H[i] != 0.0) all_zero = false;
  // The zero matrix is accepted here because Determinant would fail on its zero rows.
  if (all_zero) return 1;
  double block[kMaxMatrixOrder * kMaxMatrixOrder];
  double sign = 1.0;
  bool strict = true;
  for (std::int32_t k = 1; k <= n; ++k) {
    CopyLeadingBlock(H, block, n, k);
    double det = 0.0;
    if (!Determinant(block, k, &det)) return 0;
    const double g = sign * det;
    if (g > 1e-5) return 0;
    // Once a minor is zero within the tolerance, the later ones must be too; a clearly nonzero one
    // after it is refused.
    if (g > -1e-5)
      strict = false;
    else if (!strict)
      return 0;
    sign = -sign;
  }
  return 1;
}

// Scales the negated symmetric part to a unit diagonal, then eliminates. Rows (-4, 2) and (2, -1)
// become (1, -1) and (-1, 1); the first step leaves 0, so the matrix passes.
int CheckNegativeSemidefinite(const double* H, std::int32_t n) {
  constexpr double kTolerance = 1e-6;
  if (n < 0) return 0;
  // P = -(H + H^T) / 2 must be positive semidefinite.
  std::vector<std::int32_t> keep;
  std::vector<double> diag(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const double d = -H[i * n + i];
    if (!(d >= 0.0)) return 0;  // a positive (or NaN) diagonal entry of H
    diag[static_cast<std::size_t>(i)] = d;
    if (d > 0.0) {
      keep.push_back(i);
      continue;
    }
    // A zero diagonal entry of a semidefinite matrix has a zero row.
    for (std::int32_t j = 0; j < n; ++j)
      if (H[i * n + j] + H[j * n + i] != 0.0) return 0;
  }
  const std::size_t k = keep.size();
  std::vector<double> S(k * k);
  for (std::size_t a = 0; a < k; ++a)
    for (std::size_t b = 0; b < k; ++b) {
      const std::int32_t i = keep[a], j = keep[b];
      const double p = -(H[i * n + j] + H[j * n + i]) / 2.0;
      // Dividing by the two roots in turn avoids the product of the diagonal entries, which could
      // overflow or underflow. The unit diagonal lets one tolerance serve matrices of any scale.
      S[a * k + b] =
          p / std::sqrt(diag[static_cast<std::size_t>(i)]) / std::sqrt(diag[static_cast<std::size_t>(j)]);
      if (!std::isfinite(S[a * k + b])) return 0;
    }
  // Symmetric elimination, largest remaining pivot first.
  std::vector<std::size_t> order(k);
  for (std::size_t a = 0; a < k; ++a) order[a] = a;
  for (std::size_t step = 0; step < k; ++step) {
    std::size_t best = step;
    for (std::size_t a = step + 1; a < k; ++a)
      if (S[order[a] * k + order[a]] > S[order[best] * k + order[best]]) best = a;
    std::swap(order[step], order[best]);
    const std::size_t p = order[step];
    const double pivot = S[p * k + p];
    // In a semidefinite remainder no entry exceeds the largest diagonal one in size, so a
    // vanishing pivot means that all the rest must vanish.
    if (pivot <= kTolerance) {
      // Everything left must be zero within the tolerance.
      for (std::size_t a = step; a < k; ++a)
        for (std::size_t b = step; b < k; ++b)
          if (std::fabs(S[order[a] * k + order[b]]) > kTolerance) return 0;
      return 1;
    }
    for (std::size_t a = step + 1; a < k; ++a) {
      const std::size_t r = order[a];
      const double f = S[r * k + p] / pivot;
      for (std::size_t b = step + 1; b < k; ++b) {
        const std::size_t c = order[b];
        // Column p is left uncleared, since later steps read just the rows and columns still to be
        // eliminated.
        S[r * k + c] -= f * S[p * k + c];
      }
    }
  }
  return 1;
}

void TransposeMatrix(std::int32_t n, const double* source, double* target) {
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j) target[j * n + i] = source[i * n + j];
}

void MultiplyMatrix(std::int32_t n, const double* A, const double* B, double* C) {
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j) {
      double sum = 0.0;
      for (std::int32_t k = 0; k < n; ++k) sum += A[i * n + k] * B[k * n + j];
      C[i * n + j] = sum;
    }
}

namespace {

// True when the format holds exactly one conversion of a double
// (flags, width, precision, then one of f F e E g G a A).
bool IsOneDoubleFormat(const char* format) {
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    ++p;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    // The end of the string needs its own test, because strchr also finds the terminating zero.
    // Length modifiers and a `*` width are refused here, so "%8.3f" passes but "%lf" does not.
    if (!*p || !std::strchr("fFeEgGaA", *p)) return false;
    ++conversions;
  }
  return conversions == 1;
}

}  // namespace

int PrintMatrix(std::int32_t n, const char* element_format, const double* M, std::FILE* out) {
  // The text becomes a printf format given exactly one double, so anything else must be turned
  // away before printing.
  if (!element_format || !IsOneDoubleFormat(element_format)) return 0;
  const std::string format = std::string(element_format) + " ";
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = 0; j < n; ++j) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      std::fprintf(out, format.c_str(), M[i * n + j]);
#pragma GCC diagnostic pop
    }
    std::fputs("\n", out);
  }
  return 1;
}

// Builds the lower triangular L with A = L * L^T, reading just A's upper triangle. A must be
// positive definite, as the root is taken unchecked, and L must not share A's storage, since it is
// cleared first. Rows (4, 2) and (2, 5) give L rows (2, 0) and (1, 2).
void CholeskyFactor(std::int32_t n, const double* A, double* L) {
  for (std::int32_t i = 0; i < n * n; ++i) L[i] = 0.0;
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = i; j < n; ++j) {
      double e = A[i * n + j];
      for (std::int32_t k = 0; k < i; ++k) e -= L[i * n + k] * L[j * n + k];
      // The inner loop starts at j = i, so the diagonal entry is ready before the entries below it
      // are divided by it.
      if (j == i)
        L[i * n + i] = std::sqrt(e);
      else
        L[j * n + i] = e / L[i * n + i];
    }
}

}  // namespace frontier
