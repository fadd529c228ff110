// Routines on square matrices of doubles stored row-major. The frontier
// set-up tests its quadratic term with CheckNegativeSemidefinite; the rest of
// the library serves other callers.
#pragma once

#include <cstdint>
#include <cstdio>

namespace frontier {

// Largest order LUDecompose and CheckDefinite handle (their work arrays).
constexpr std::int32_t kMaxMatrixOrder = 20;

// Leading-minor test for a negative definite or, with near-zero minors at
// the end, negative semidefinite H. 1 passes, 0 fails (also when n > 20).
// Its thresholds are absolute, so it cannot tell small indefinite matrices
// from semidefinite ones, and a zero row (a zero-deviation class) fails it;
// CheckNegativeSemidefinite is the scale-free test.
int CheckDefinite(const double* H, std::int32_t n);

// Scale-free test that H (its symmetric part) is negative semidefinite: the
// rows are scaled to a unit diagonal and factored with diagonal pivoting; a
// pivot below -1e-6, or a clearly non-zero remainder once every remaining
// pivot is within 1e-6 of zero, refuses it. A zero diagonal entry needs a
// zero row. 1 passes, 0 fails.
int CheckNegativeSemidefinite(const double* H, std::int32_t n);

// Copies the leading k x k block of the n x n source into the k x k target.
void CopyLeadingBlock(const double* source, double* target, std::int32_t n, std::int32_t k);

// Decomposes the k x k matrix M in place; 1 with det = parity x the product
// of the diagonal, or 0 with det = 0.0 when the decomposition fails.
int Determinant(double* M, std::int32_t k, double* det);

// Crout's method with partial pivoting on implicitly scaled rows, in place:
// L below the diagonal (unit diagonal implied), U on and above it, for the
// row-permuted matrix. 0 when n > 20 or a row is entirely zero.
int LUDecompose(double* M, std::int32_t n, std::int32_t* permutation, std::int32_t* parity);

void TransposeMatrix(std::int32_t n, const double* source, double* target);
// C = A x B.
void MultiplyMatrix(std::int32_t n, const double* A, const double* B, double* C);
// Prints each row's n elements, each with the element format followed by a
// space, and ends each row with "\n". The element format must hold exactly
// one floating-point conversion (e.g. "%8.3f"); otherwise nothing is printed
// and the result is 0, else 1.
int PrintMatrix(std::int32_t n, const char* element_format, const double* M, std::FILE* out = stdout);
// L lower triangular with L x L^T = A. Its pivots are not checked: a matrix
// that is not positive definite gives NaN or infinite entries.
void CholeskyFactor(std::int32_t n, const double* A, double* L);

}  // namespace frontier
