/*
 * Formats records straight into the import file through ImpPrintf, so the order of the calls is
 * the order of the lines. WriteSecurityRecord takes its inner lines from WriteSecurityMiddleLines;
 * the other writers stand alone. None returns a result, so a caller learns of a failed write only
 * from ImportFinish.
 */
#include "portimport/framework/import_records.h"

#include "portimport/framework/import_framework.h"
#include "portimport/framework/security_tables.h"
#include "portimport/framework/text_helpers.h"

namespace portimport {

void WriteSecurityRecord(const SecurityInfoRecord& rec, double price, const char* tag) {
  const bool stock = rec.type == kTypeStock;
  ImpPrintf(".START 1\n");
  // Type goes out as index plus one: a bond, index 1, is written as 2 and an unset -1 as 0. The
  // cut to 12 and 26 characters comes after QuoteSafe.
  ImpPrintf("%d \"%.12s\" \"%.26s\"\n", rec.type + 1, QuoteSafe(rec.symbol).c_str(),
            QuoteSafe(rec.name).c_str());
  ImpPrintf("\"%s\"\n", tag);
  WriteSecurityMiddleLines(rec);
  // Changes only this function's copy of the price, and must run before ImpNumber formats it.
  if (stock) PriceToFraction(&price);
  ImpPrintf("%s ", TodayString().c_str());
  ImpPrintf("%s\n-1 0\n", ImpNumber(price).c_str());
  ImpPrintf(".END\n\n");
}

void WriteSecurityMiddleLines(const SecurityInfoRecord& rec) {
  const char mark = rec.type == kTypeStock ? '4' : '0';
  ImpPrintf("N N N N %d\n", rec.cls + 1);
  if (rec.type == kTypeBond)
    ImpPrintf("100 1 %c\n", mark);
  else
    ImpPrintf("1 1 %c\n", mark);
  ImpPrintf("0 0 N 0\n");
  ImpPrintf("0 0 0\n");
  ImpPrintf("0 0\n");
}

void WriteAccountRecord(const std::string& first, const std::string& second, const char* tag) {
  ImpPrintf(".START 2\n");
  ImpPrintf("\"%s\" 1 \"%s\"\n", QuoteSafe(first).c_str(), QuoteSafe(second).c_str());
  ImpPrintf("2 N 1 N 0.0\n");
  ImpPrintf("\"%s\"\n", tag);
  ImpPrintf("N \" \" \" \" \" \" \" \"\n");
  ImpPrintf(".END\n\n");
}

void WriteHoldingSecurityLine(const SecurityInfoRecord& rec) {
  ImpPrintf("%d \"%s\" \"%s\"\n", rec.type + 1, QuoteSafe(rec.symbol).c_str(), QuoteSafe(rec.name).c_str());
}

void WriteYearRecord() {
  ImpPrintf(".START 18\n");
  ImpPrintf("%d\n", TodayYear());
  ImpPrintf(".END\n\n");
}

}  // namespace portimport
