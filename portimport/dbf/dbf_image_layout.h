// Record images of the older version's portfolio tables as db_scatter packs
// them: the fields in table order, a character field as its text and a NUL,
// a date as a 4-byte day number, a number as an 8-byte double, a logical as
// 2 bytes, a memo as 4 bytes. The reader takes its values at the fixed image
// bytes below, so a field that begins at a listed byte must end, with its
// NUL, before the next listed byte; the bytes between hold fields it does
// not read. Date fields are read by name instead.
//
//   KDZSEC.DBF                 KDZPORT.DBF              KDZTRANS.DBF
//    0 security number  C<=9    0 portfolio number C<=7  0 portfolio number C<=7
//   10 type letter      C       8 name             C<=25 8 security number  C
//   16 symbol           C<=9   34 description      C<=25 38 bond mark \ one C
//   26 name             C<=25  60 flag character   C     39 code      / field
//   52 text             C<=25                            44 memo             C
//   78 code character   C                                82 shares           N
//   84 price            N                                90 price            N
//                                                        98 commission       N
#pragma once

#include <cstddef>

namespace portimport {

namespace dbf_image {

// The buffer the reader scatters a record into.
inline constexpr std::size_t kImageSize = 400;
// Bytes of a numeric item.
inline constexpr std::size_t kNumberSize = 8;

namespace sec {
inline constexpr std::size_t kNumber = 0;
inline constexpr std::size_t kTypeLetter = 10;
inline constexpr std::size_t kSymbol = 16;
inline constexpr std::size_t kName = 26;
inline constexpr std::size_t kText = 52;
inline constexpr std::size_t kCode = 78;
inline constexpr std::size_t kPrice = 84;
inline constexpr const char* kPriceDate = "pricedate";
// Longest texts the security-info record takes from them.
inline constexpr std::size_t kNameKept = 25;
inline constexpr std::size_t kSymbolKept = 11;
inline constexpr std::size_t kTextKept = 25;
static_assert(kTypeLetter - kNumber == 9 + 1);
static_assert(kName - kSymbol == 9 + 1 && kText - kName == 25 + 1 && kCode - kText == 25 + 1);
static_assert(kPrice + kNumberSize <= kImageSize);
}  // namespace sec

namespace port {
inline constexpr std::size_t kNumber = 0;
inline constexpr std::size_t kName = 8;
inline constexpr std::size_t kDescription = 34;
inline constexpr std::size_t kFlag = 60;
static_assert(kName - kNumber == 7 + 1 && kDescription - kName == 25 + 1 && kFlag - kDescription == 25 + 1);
}  // namespace port

namespace trans {
inline constexpr std::size_t kPortfolio = 0;
inline constexpr std::size_t kSecurity = 8;
inline constexpr std::size_t kBondMark = 38;
inline constexpr std::size_t kCode = 39;
inline constexpr std::size_t kMemo = 44;
inline constexpr std::size_t kShares = 82;
inline constexpr std::size_t kPrice = 90;
inline constexpr std::size_t kCommission = 98;
inline constexpr const char* kTradeDate = "txdate";
inline constexpr const char* kSettleDate = "settledate";
static_assert(kSecurity - kPortfolio == 7 + 1 && kCode == kBondMark + 1);
static_assert(kPrice == kShares + kNumberSize && kCommission == kPrice + kNumberSize);
static_assert(kCommission + kNumberSize <= kImageSize);
}  // namespace trans

}  // namespace dbf_image

}  // namespace portimport
