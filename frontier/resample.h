// Resampling of the computed frontier points (ordered from least variance
// to greatest return, risks rising) into at most 50 portfolios spaced evenly
// in risk. Each table record lies on the segment between two neighbouring
// points; interpolated records drop weights below 0.01 and spread their
// total over the remaining weights.
#pragma once

#include <cstdint>

#include "frontier/frontier_files.h"

namespace frontier {

constexpr double kRiskStep = 0.006778;
// The double nearest to 1 / 0.006778, by which the span is multiplied.
constexpr double kRiskStepsPerUnit = 147.53614635585717;
constexpr double kWeightFloor = 0.01;

// 1 with *count records written into the table from record 0; 0 when more
// than 50 records would be needed (or the span is not a number); the table
// and *count are then untouched.
int ResampleFrontier(const FrontierRecord* points, FrontierTable& table, std::int32_t m, std::int32_t* count);

// 1 with *k the highest index, searched from m-1 down, whose risk is at
// most x; 0 with *k = 0 when there is none.
int FindRiskSegment(const FrontierRecord* points, double x, std::int32_t m, std::int32_t* k);

void CopyFrontierRecord(FrontierRecord* target, const FrontierRecord& source);

}  // namespace frontier
