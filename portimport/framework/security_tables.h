// The security types and asset classes that the verify dialogs offer and the
// import file refers to by index plus one. Each table is a null-ended array
// of codes and one of display texts: the description padded with blanks to
// 29 characters, then the code in parentheses.
#pragma once

namespace portimport {

inline constexpr int kSecurityTypeCount = 12;
inline constexpr int kAssetClassCount = 16;

// Type indexes that the readers' rules name.
enum SecurityTypeIndex : int {
  kTypeStock = 0,       // STK
  kTypeBond = 1,        // BND
  kTypeMutualFund = 2,  // MUT
  kTypeCdSavings = 5,   // CDS
  kTypeOther = 11,      // OTH
};
inline constexpr int kClassOther = 15;  // OTHR

extern const char* const SecurityTypeCodes[kSecurityTypeCount + 1];
extern const char* const SecurityTypeTexts[kSecurityTypeCount + 1];
extern const char* const AssetClassCodes[kAssetClassCount + 1];
extern const char* const AssetClassTexts[kAssetClassCount + 1];

// The code of a type or class index, "---" for -1 or any index outside the
// table.
const char* SecurityTypeCode(int type);
const char* AssetClassCode(int cls);

}  // namespace portimport
