// The frontier program's two files: reading a FrontierInput, writing a
// FrontierOutput, and the 50-record frontier table (layouts in
// frontier_format.h).
#pragma once

#include <cstdint>

#include "frontier/frontier_format.h"
#include "platform/dos/dos_file.h"

namespace frontier {

// One portfolio: the same 72 bytes in memory and in the output file.
struct FrontierRecord {
  double weights[frontier_format::kClasses];
  double expected_return;
  double risk;  // standard deviation as a fraction
};

using FrontierTable = FrontierRecord[frontier_format::kTableRecords];

void EncodeFrontierRecord(const FrontierRecord& rec, unsigned char* out);
FrontierRecord DecodeFrontierRecord(const unsigned char* in);

// Fills the five arrays from an open input: bounds as stored, returns and
// correlations widened to double, deviations widened and divided by 100.0.
// 0, or 3 when the input is shorter than 364 bytes (or cannot be read).
int ReadFrontierInput(dos::Handle in, double lower[7], double upper[7], double returns[7], double std_devs[7],
                      double correlations[49]);

// Writes the count and the whole table; 0, or 4 when a write comes up short.
int WriteFrontierOutput(dos::Handle out, const FrontierTable& table, std::uint16_t count);

// Zeroes every record of the table.
void ClearFrontierTable(FrontierTable& table);

}  // namespace frontier
