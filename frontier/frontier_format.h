// Byte layouts of the two frontier files, little-endian IEEE 754 values.
//
// FrontierInput (364 bytes, no header; bytes behind offset 364 are not read):
//   0   7 doubles  lower bound of each class's weight (fraction)
//   56  7 doubles  upper bound of each class's weight (fraction)
//   112 7 singles  expected return of each class
//   140 7 singles  standard deviation of each class, in percent
//   168 49 singles correlation matrix, row-major; the diagonal is never used
//
// FrontierOutput (always 3602 bytes):
//   0   u16        N, the number of valid records (at most 50)
//   2   50 FrontierRecords of 72 bytes; records N to 49 are all zero bytes
//
// FrontierRecord (72 bytes):
//   0   7 doubles  weight of each class, in class order
//   56  double     expected return of the portfolio
//   64  double     risk (standard deviation as a fraction)
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/dos/le_bytes.h"

namespace frontier {

namespace frontier_format {

constexpr int kClasses = 7;
constexpr int kComputedPoints = 8;
constexpr int kTableRecords = 50;

constexpr std::size_t kDoubleSize = 8;
constexpr std::size_t kSingleSize = 4;

// FrontierInput
constexpr std::size_t kInLowerOffset = 0;
constexpr std::size_t kInLowerSize = kClasses * kDoubleSize;
constexpr std::size_t kInUpperOffset = kInLowerOffset + kInLowerSize;
constexpr std::size_t kInUpperSize = kClasses * kDoubleSize;
constexpr std::size_t kInReturnOffset = kInUpperOffset + kInUpperSize;
constexpr std::size_t kInReturnSize = kClasses * kSingleSize;
constexpr std::size_t kInStdDevOffset = kInReturnOffset + kInReturnSize;
constexpr std::size_t kInStdDevSize = kClasses * kSingleSize;
constexpr std::size_t kInCorrOffset = kInStdDevOffset + kInStdDevSize;
constexpr std::size_t kInCorrSize = kClasses * kClasses * kSingleSize;
constexpr std::size_t kInputSize = kInCorrOffset + kInCorrSize;

static_assert(kInUpperOffset == 56);
static_assert(kInReturnOffset == 112);
static_assert(kInStdDevOffset == 140);
static_assert(kInCorrOffset == 168);
static_assert(kInputSize == 364);

// FrontierRecord
constexpr std::size_t kRecWeightsOffset = 0;
constexpr std::size_t kRecReturnOffset = kClasses * kDoubleSize;
constexpr std::size_t kRecRiskOffset = kRecReturnOffset + kDoubleSize;
constexpr std::size_t kRecordSize = kRecRiskOffset + kDoubleSize;

static_assert(kRecReturnOffset == 56);
static_assert(kRecRiskOffset == 64);
static_assert(kRecordSize == 72);

// FrontierOutput
constexpr std::size_t kOutCountOffset = 0;
constexpr std::size_t kOutCountSize = 2;
constexpr std::size_t kOutTableOffset = kOutCountOffset + kOutCountSize;
constexpr std::size_t kOutTableSize = kTableRecords * kRecordSize;
constexpr std::size_t kOutputSize = kOutTableOffset + kOutTableSize;

static_assert(kOutTableSize == 3600);
static_assert(kOutputSize == 3602);

// The files are little-endian.
using le::get_u16;
using le::get_u32;
using le::get_u64;
using le::put_u16;
using le::put_u32;
using le::put_u64;
inline float get_single(const unsigned char* p) { return le::get_f32(p); }
inline void put_single(unsigned char* p, float v) { le::put_f32(p, v); }
inline double get_double(const unsigned char* p) { return le::get_f64(p); }
inline void put_double(unsigned char* p, double v) { le::put_f64(p, v); }

}  // namespace frontier_format

}  // namespace frontier
