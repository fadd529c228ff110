// The record images of the older version's portfolio tables: whether a
// table's fields give the image that the reader reads at fixed bytes
// (portimport/dbf/dbf_image_layout.h), and the values at those bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dbase/table/table.h"
#include "portimport/dbf/dbf_image_layout.h"

namespace portimport {

namespace dbf_image {

// What the reader needs of an image at one listed byte.
enum class Need {
  Text,       // a character field begins here
  FirstChar,  // a character field of at least one character begins here
  Number,     // a numeric field begins here
  Pair,       // this byte and the next lie in the text of one character field
};
struct ImageNeed {
  std::size_t at;
  Need need;
  std::size_t before;  // the item (text and NUL) ends at or before this; 0: no bound
};

inline constexpr ImageNeed kSecurityNeeds[] = {
    {sec::kNumber, Need::Text, sec::kTypeLetter},
    {sec::kTypeLetter, Need::FirstChar, sec::kSymbol},
    {sec::kSymbol, Need::Text, sec::kName},
    {sec::kName, Need::Text, sec::kText},
    {sec::kText, Need::Text, sec::kCode},
    {sec::kCode, Need::FirstChar, sec::kPrice},
    {sec::kPrice, Need::Number, 0},
};
inline constexpr ImageNeed kPortfolioNeeds[] = {
    {port::kNumber, Need::Text, port::kName},
    {port::kName, Need::Text, port::kDescription},
    {port::kDescription, Need::Text, port::kFlag},
    {port::kFlag, Need::FirstChar, 0},
};
inline constexpr ImageNeed kTransactionNeeds[] = {
    {trans::kPortfolio, Need::Text, trans::kSecurity},
    {trans::kSecurity, Need::Text, trans::kBondMark},
    {trans::kBondMark, Need::Pair, trans::kMemo},
    {trans::kMemo, Need::Text, trans::kShares},
    {trans::kShares, Need::Number, 0},
    {trans::kPrice, Need::Number, 0},
    {trans::kCommission, Need::Number, 0},
};

// True when the table's image fits in kImageSize bytes and meets every
// need; otherwise *problem says why. Raises only what the library raises.
bool ImageFits(const dbase::DbTable* table, const ImageNeed* needs, std::size_t count, std::string* problem);

// The text at an image byte, up to its NUL.
std::string TextAt(const std::uint8_t* image, std::size_t at);
// The same without trailing blanks.
std::string TrimmedAt(const std::uint8_t* image, std::size_t at);
// The double at an image byte (little-endian).
double NumberAt(const std::uint8_t* image, std::size_t at);

}  // namespace dbf_image

}  // namespace portimport
