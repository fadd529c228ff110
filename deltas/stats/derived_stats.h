// Derived fields of the research records of classes 3070 and 3080: values
// that the delta files do not deliver but that are computed from other
// fields of the same record after it was added or patched, before it is
// written.
//
// The routines work on the record image (the class's record, after the
// 4-byte instance prefix). Fields are little-endian IEEE single floats ("f")
// or signed 16-bit integers ("s"), named in deltas/stats/research_layout.h.
// -999 (float -999.0, integer -999) means "missing" in inputs and results.
//
// Arithmetic is done in extended precision (long double, the 80-bit format
// of the numeric coprocessor), with the constants as doubles, and rounded
// to single only when a value is stored; the power function takes doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "deltas/stats/research_layout.h"

namespace deltas {

constexpr std::int16_t kReturnStatsClass = research::fund::kClass;
constexpr std::int16_t kRatioStatsClass = research::stock::kClass;

constexpr float kMissing = -999.0f;
constexpr std::int16_t kMissingShort = -999;

// Where the series of monthly percentages starts, per class.
constexpr std::size_t kReturnSeriesOffset = research::fund::kMonthlyReturns.offset;  // 346, 12 values
constexpr std::size_t kRatioSeriesOffset = research::stock::kPeriodReturns.offset;   // 282, 10 values

// Bytes of the record each routine reads or writes: a shorter record is
// left unchanged.
constexpr std::size_t kReturnStatsExtent = research::fund::kStatsExtent;  // 394
constexpr std::size_t kRatioStatsExtent = research::stock::kStatsExtent;  // 322

// Compounds n consecutive percentages of the float series at series_offset:
// -999.0 when any of them is missing (or lies outside the record), else
// (product of (1 + v / 100) - 1) x 100, with the running product kept in
// single precision.
float CompoundPercents(std::span<const std::uint8_t> record, std::size_t series_offset, int n);

// Annualised percentage of a total percentage v over 1 / e years:
// -999.0 for a missing v, 0.0 for 0.0, else ((1 + v / 100) ^ e - 1) x 100.
// A loss of more than 100 percent has no real root and gives -999.0.
float AnnualisedPercent(float v, double e);

// Class 3070: the 3- and 12-month compounded returns (f 106, f 110) and the
// annualised 3-, 5- and 10-year returns (f 130, f 134, f 138 from f 118,
// f 122, f 126). Returns 1; 0 (record unchanged) when the record is shorter
// than kReturnStatsExtent.
int ComputeReturnStats(std::span<std::uint8_t> record);

// Class 3080: ratios, yields, growth rates and compounded returns of a
// stock record (see derived_stats.cpp for the table). Returns 1; 0 (record
// unchanged) when the record is shorter than kRatioStatsExtent.
int ComputeRatioStats(std::span<std::uint8_t> record);

}  // namespace deltas
