// Bond rating and bond-kind texts of the research records: a rating code
// (38 AAA+ down to 3 D-, 2 "CALL", 1 "LIQ", anything else "NR") as text and
// back, a bond kind as its abbreviation, and field formatters that take the
// codes from a bond record.
//
// The texts are built in one static buffer (ratings at its start, kinds 6
// bytes into it) that the next call overwrites.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dblib {

// Offsets of the coded fields in a bond record (16-bit words).
constexpr std::size_t kBondRatingOff = 94;
constexpr std::size_t kBondRating2Off = 96;
constexpr std::size_t kBondKindOff = 100;
constexpr std::size_t kBondKind2Off = 102;

const char* RatingText(std::int16_t code);
// The code of a rating text (0 for anything not recognised; null too).
std::int16_t RatingCode(const char* text);
// "REG", "SF", "OTH", "NA" for 0, 1, 2, -1; an empty text otherwise.
const char* BondKindText(std::int16_t kind);

// Field formatters: the two leading values are not used; record is a bond
// record of at least 104 bytes.
const char* RatingField(std::int16_t, std::int16_t, const std::uint8_t* record);
const char* RatingField2(std::int16_t, std::int16_t, const std::uint8_t* record);
const char* BondKindField(std::int16_t, std::int16_t, const std::uint8_t* record);
const char* BondKindField2(std::int16_t, std::int16_t, const std::uint8_t* record);

}  // namespace dblib
