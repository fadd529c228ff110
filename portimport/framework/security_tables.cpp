/*
 * Holds the fixed lists of types and classes as parallel arrays, with two lookups that check the
 * index first. The row order is part of the file formats: the security-info file stores the index
 * and the import file gets the index plus one. Moving or inserting a row would therefore change
 * the meaning of lists already kept on disk.
 */
#include "portimport/framework/security_tables.h"

namespace portimport {

// The order must agree with SecurityTypeIndex: "STK" at 0, "BND" at 1, "MUT" at 2, "CDS" at 5 and
// "OTH" at 11. A code added without raising kSecurityTypeCount does not compile, but a count
// raised without a new code leaves a null inside the range that SecurityTypeCode accepts.
const char* const SecurityTypeCodes[kSecurityTypeCount + 1] = {
    "STK", "BND", "MUT", "TBL", "FSK", "CDS", "FXA", "VRA", "FUT", "PUT", "CAL", "OTH", nullptr};

// Row i must describe code i of SecurityTypeCodes; nothing checks this. The padding puts the codes
// in one column when the font has a fixed width.
const char* const SecurityTypeTexts[kSecurityTypeCount + 1] = {"Stock                        (STK)",
                                                               "Bond                         (BND)",
                                                               "Mutual Fund                  (MUT)",
                                                               "Treasury Bill                (TBL)",
                                                               "Foreign Stock                (FSK)",
                                                               "CD/Savings Bond              (CDS)",
                                                               "Fixed Annuity/GIC            (FXA)",
                                                               "Variable Annuity             (VRA)",
                                                               "Futures                      (FUT)",
                                                               "Put Option                   (PUT)",
                                                               "Call Option                  (CAL)",
                                                               "Other                        (OTH)",
                                                               nullptr};

// "OTHR" must stay at 15, the value of kClassOther; the import file shows it as 16.
// AssetClassTexts follows the same order.
const char* const AssetClassCodes[kAssetClassCount + 1] = {"MCGE", "LTGE", "G&IE", "INCE", "INTE", "BALE",
                                                           "GLBE", "SCRE", "CASH", "CRPB", "USGB", "MUNB",
                                                           "FLXB", "GLBB", "PMET", "OTHR", nullptr};

// "U.S  Government Bond" has two blanks after "U.S", kept as the product
// shows it.
const char* const AssetClassTexts[kAssetClassCount + 1] = {"Maximum Capital Gains Equity (MCGE)",
                                                           "Long-Term Growth Equity      (LTGE)",
                                                           "Growth & Income Equity       (G&IE)",
                                                           "Income Equity                (INCE)",
                                                           "International Equity         (INTE)",
                                                           "Balanced/Flexible Equity     (BALE)",
                                                           "Global Equity                (GLBE)",
                                                           "Sector Equity                (SCRE)",
                                                           "Cash Class                   (CASH)",
                                                           "Corporate Bond               (CRPB)",
                                                           "U.S  Government Bond         (USGB)",
                                                           "Municipal Bond               (MUNB)",
                                                           "Flexible Bond                (FLXB)",
                                                           "Global Bond                  (GLBB)",
                                                           "Precious Metal Class         (PMET)",
                                                           "Other Class                  (OTHR)",
                                                           nullptr};

// The upper bound keeps out the closing null: 11 gives "OTH", 12 gives "---". The result can thus
// go straight to a "%s", and it points to constant text that the caller must not free.
const char* SecurityTypeCode(int type) {
  return (type >= 0 && type < kSecurityTypeCount) ? SecurityTypeCodes[type] : "---";
}

// Works as SecurityTypeCode does: 8 gives "CASH", while -1 and 16 give "---", which is one
// character shorter than a class code.
const char* AssetClassCode(int cls) {
  return (cls >= 0 && cls < kAssetClassCount) ? AssetClassCodes[cls] : "---";
}

}  // namespace portimport
