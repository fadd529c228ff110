// The member's balance sheet as the current version keeps it: one block of
// 2620 bytes, the BalanceSheetRecord, stored as six configuration records
// of class 5150 (kind 1100, empty name), built from group 7 of an older
// session.
//
// The block is all zeros except the fields that the conversion fills:
// amounts and dates of the older version copied as their 4 bytes; rates,
// which the older version kept in per cent, as the float times 0.01;
// texts of at most 21 characters in 22-byte NUL-filled fields. In order:
//   28..150     cash accounts, (7,49) to (7,54), (7,95), (7,96)
//   248..328    (7,59), (7,55)..(7,57), "Savings", "Money Market Funds",
//               (7,42)..(7,48)
//   384..520    (7,83), (7,84), (7,77)..(7,80), (7,12)..(7,19)
//   592..740    five named holdings: amounts (7,3), rates (7,4), names (7,1)
//   742..924    six entries of four values from (7,85)..(7,88) (the first
//               from their sixth elements, unnamed; the others from the
//               first five, named from (7,2))
//   972..1604   (7,27), (7,34), (7,28)
//   2138..2575  seven liabilities from (7,41), (7,35)..(7,40) in steps of
//               34 bytes, the last six beside the six liability names
//
//   part  block bytes    length
//      1    0 ..  491     492
//      9  492 ..  947     456
//     20  948 .. 1173     226
//     23 1174 .. 1599     426
//     25 1600 .. 2137     538
//     27 2138 .. 2619     482
#pragma once

#include <array>
#include <cstdint>

#include "memberimport/convert/setup_store.h"
#include "memberimport/session/session_layout.h"

namespace memberimport {

constexpr int kBalanceSheetSize = 2620;
constexpr std::int16_t kBalanceSheetKind = 1100;
// The work block's sub-chunk in the "Currents" pool.
constexpr std::int32_t kBalanceSheetWorkId = 3300;
// Text fields of the block: 22 bytes, at most 21 characters.
constexpr int kBalanceTextSize = 22;

struct BalanceSheetPart {
  std::int16_t part;
  int start;
  int length;
};
constexpr std::array<BalanceSheetPart, 6> kBalanceSheetParts{
    {{1, 0, 492}, {9, 492, 456}, {20, 948, 226}, {23, 1174, 426}, {25, 1600, 538}, {27, 2138, 482}}};
static_assert(kBalanceSheetParts[5].start + kBalanceSheetParts[5].length == kBalanceSheetSize);

// Clears the block (kBalanceSheetSize bytes) and fills it from the image.
void BuildBalanceSheet(const OldSessionImage& image, std::uint8_t* block);

// The six part writes of the table, in order, up to the first that fails
// (noted in the log): false then.
bool WriteBalanceSheet(const SetupRecordStore& store, const std::uint8_t* block);

// Builds the block in sub-chunk 3300 of the "Currents" pool and writes it:
// 0; 7 when the work block cannot be had; 6 when a part cannot be written.
std::int16_t ConvertBalanceSheet(const OldSessionImage& image, const SetupRecordStore& store);

}  // namespace memberimport
