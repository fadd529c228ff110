/*
 * Runs the dense matrix routines on small row-major matrices whose answers can be worked by hand:
 * determinants, LU factors, two definiteness tests, Cholesky factors and printing. LUDecompose
 * leaves its factors in the matrix it is given, so the factor test keeps the original aside to
 * multiply back against. The covariance cases pass from NegCovariance through both definiteness
 * tests on the same matrix, which records where the leading-minor test and the semidefinite test
 * part ways.
 */
#include "frontier/dense_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace frontier {

namespace {

// -(covariance) of classes with deviations sd and correlation matrix corr.
std::vector<double> NegCovariance(const std::vector<double>& sd, const std::vector<double>& corr) {
  // The diagonal of corr is ignored and taken as 1. With sd {0.1, 0.2} and a correlation of -1 the
  // result is {-0.01, 0.02, 0.02, -0.04}, whose determinant is 0: semidefinite, not definite.
  const std::size_t n = sd.size();
  std::vector<double> H(n * n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) H[i * n + j] = -(i == j ? 1.0 : corr[i * n + j]) * sd[i] * sd[j];
  return H;
}

TEST(FrontierDeterminant, KnownValuesAndParity) {
  std::vector<double> M = {0, 2, 1, 3};  // needs a row swap
  double det = 0;
  ASSERT_EQ(Determinant(M.data(), 2, &det), 1);
  // After the swap the pivots are 1 and 2, whose product is +2; the parity of the single swap
  // turns it into -2.
  EXPECT_NEAR(det, -2.0, 1e-15);
  M = {2, 0, 0, 0, 3, 0, 0, 0, 4};
  ASSERT_EQ(Determinant(M.data(), 3, &det), 1);
  EXPECT_NEAR(det, 24.0, 1e-12);
  // A zero pivot that is no zero row becomes 1e-20: a tiny determinant.
  M = {1, 2, 2, 4};
  // The rows are proportional, so elimination leaves nothing for the last pivot. The call still
  // returns 1, so that result does not prove the matrix invertible.
  ASSERT_EQ(Determinant(M.data(), 2, &det), 1);
  EXPECT_LT(std::fabs(det), 1e-15);
  // A zero row fails.
  M = {1, 2, 0, 0};
  EXPECT_EQ(Determinant(M.data(), 2, &det), 0);
  EXPECT_EQ(det, 0.0);
}

TEST(FrontierLUDecompose, RefusesOrderAboveTwenty) {
  std::vector<double> M(21 * 21, 0.0);
  // A stride of 22 = 21 + 1 walks the diagonal, which makes this the identity. It would factor
  // without trouble, so the order alone accounts for the refusal.
  for (int i = 0; i < 21; ++i) M[i * 22] = 1.0;
  std::vector<std::int32_t> perm(21);
  std::int32_t parity = 0;
  EXPECT_EQ(LUDecompose(M.data(), 21, perm.data(), &parity), 0);
  EXPECT_EQ(CheckDefinite(M.data(), 21), 0);
}

TEST(FrontierLUDecompose, FactorsReproduceTheMatrix) {
  const std::vector<double> orig = {4, 3, 2, 6, 3, 1, 2, 5, 7};
  std::vector<double> M = orig;
  std::int32_t perm[3], parity = 0;
  ASSERT_EQ(LUDecompose(M.data(), 3, perm, &parity), 1);
  // Apply the recorded swaps to the original and compare with L x U.
  std::vector<double> P = orig;
  // perm[j] is the row exchanged with row j at step j, not a final position, so the swaps have to
  // be replayed in rising j.
  for (int j = 0; j < 3; ++j)
    if (perm[j] != j)
      for (int k = 0; k < 3; ++k) std::swap(P[j * 3 + k], P[perm[j] * 3 + k]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      // Both factors share M: multipliers of L below the diagonal, U on and above it, and the ones
      // on L's diagonal are implied. The sum stops at min(i, j) because past that one of the two
      // factors is zero.
      for (int k = 0; k <= std::min(i, j); ++k) s += (k == i ? 1.0 : M[i * 3 + k]) * M[k * 3 + j];
      EXPECT_NEAR(s, P[i * 3 + j], 1e-12);
    }
}

TEST(FrontierCheckDefinite, LeadingMinorCases) {
  struct Case {
    const char* name;
    std::vector<double> H;
    int want;
  };
  // The two cases starting with -1e-6 differ in their second minor. 1e-6 * 100 = 1e-4 counts as a
  // real minor and gives 0, while 1e-6 * 1 = 1e-6 still passes as near zero and gives 1.
  const Case cases[] = {
      {"1x1 zero: a zero row", {0.0}, 1},  // the whole matrix is zero
      {"2x2 with a zero first row", {0, 0, 0, -1}, 0},
      {"negative definite 2x2", {-1, 0.5, 0.5, -1}, 1},
      {"positive first element", {1e-4, 0, 0, -1}, 0},
      {"all zero", {0, 0, 0, 0}, 1},
      {"clearly negative after a near-zero minor", {-1e-6, 0, 0, -100}, 0},
      {"near-zero minors only", {-1e-6, 0, 0, -1}, 1},
      {"near-zero minor at the end", {-1, -1, -1, -1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order comes back from the element count; rounding keeps a square root that lands just
    // under an integer from being cut to the one below.
    const int n = static_cast<int>(std::lround(std::sqrt(c.H.size())));
    EXPECT_EQ(CheckDefinite(c.H.data(), n), c.want);
  }
}

TEST(FrontierCheckNegativeSemidefinite, IsScaleFree) {
  struct Case {
    const char* name;
    std::vector<double> sd, corr;
    int want;
    int part_test;  // what the leading-minor test says
  };
  // The first two cases share a correlation determinant of 1 - 1.458 - 2.43 = -2.888. Deviations
  // of 0.1 shrink it by 0.1^6 to about 2.9e-6, which the leading-minor test lets pass; deviations
  // of 1 leave it whole and both tests refuse.
  const Case cases[] = {
      {"indefinite correlations 0.9, 0.9, -0.9",
       {0.1, 0.1, 0.1},
       {1, 0.9, 0.9, 0.9, 1, -0.9, 0.9, -0.9, 1},
       0,
       1},
      {"same matrix at deviations of 100%", {1, 1, 1}, {1, 0.9, 0.9, 0.9, 1, -0.9, 0.9, -0.9, 1}, 0, 0},
      {"all deviations zero", {0, 0, 0}, {1, 0.3, 0.2, 0.3, 1, 0.1, 0.2, 0.1, 1}, 1, 1},
      {"correlations exactly 1", {0.1, 0.2, 0.3}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, 1},
      {"correlation exactly -1", {0.1, 0.2}, {1, -1, -1, 1}, 1, 1},
      {"positive definite, tiny deviations",
       {0.001, 0.002, 0.001},
       {1, 0.5, 0.2, 0.5, 1, 0.3, 0.2, 0.3, 1},
       1,
       1},
      {"one deviation zero", {0.1, 0.0, 0.2}, {1, 0.5, 0.2, 0.5, 1, 0.3, 0.2, 0.3, 1}, 1, 0},
      {"correlation above one", {0.1, 0.1}, {1, 1.01, 1.01, 1}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> H = NegCovariance(c.sd, c.corr);
    const int n = static_cast<int>(c.sd.size());
    EXPECT_EQ(CheckNegativeSemidefinite(H.data(), n), c.want);
    EXPECT_EQ(CheckDefinite(H.data(), n), c.part_test);
  }
}

TEST(FrontierCheckNegativeSemidefinite, ZeroDiagonalNeedsZeroRow) {
  // With x = (10, 1) the form x'Hx is 2 * 10 * 0.1 - 1 = 1, above zero, so a zero on the diagonal
  // is acceptable only when the rest of its row is zero too.
  const std::vector<double> H = {0, 0.1, 0.1, -1};
  EXPECT_EQ(CheckNegativeSemidefinite(H.data(), 2), 0);
  const std::vector<double> P = {1, 0, 0, -1};  // positive diagonal entry of H
  EXPECT_EQ(CheckNegativeSemidefinite(P.data(), 2), 0);
}

TEST(FrontierMatrixRoutines, TransposeMultiplyCholesky) {
  const std::vector<double> A = {4, 2, 2, 3};
  std::vector<double> L(4), Lt(4), P(4);
  // The factor is {2, 0, 1, sqrt 2}; its last entry is not exact in binary, hence the tolerance
  // when the product is compared with A.
  CholeskyFactor(2, A.data(), L.data());
  EXPECT_EQ(L[1], 0.0);
  TransposeMatrix(2, L.data(), Lt.data());
  MultiplyMatrix(2, L.data(), Lt.data(), P.data());
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(P[i], A[i], 1e-12);
}

TEST(FrontierMatrixRoutines, PrintMatrixTakesOneDoubleConversion) {
  const std::vector<double> M = {1, 2.5, -3, 4};
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(PrintMatrix(2, "%5.2f", M.data(), f), 1);
  // A refused format has to leave the stream untouched, since the text read back below is compared
  // as a whole.
  EXPECT_EQ(PrintMatrix(2, "%s", M.data(), f), 0);
  EXPECT_EQ(PrintMatrix(2, "%f %f", M.data(), f), 0);
  // C requires a reposition or flush between writing and reading the same stream; this also
  // returns to the start.
  std::rewind(f);
  char buf[128] = {};
  const std::size_t got = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, got), " 1.00  2.50 \n-3.00  4.00 \n");
}

}  // namespace

}  // namespace frontier
