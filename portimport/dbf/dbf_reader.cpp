#include "portimport/dbf/dbf_reader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "dbase/table/field.h"
#include "dbase/table/packed_date.h"
#include "dbase/table/table.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_text.h"
#include "portimport/dbf/dbf_image.h"
#include "portimport/dbf/ffstor.h"
#include "portimport/framework/import_framework.h"
#include "portimport/framework/import_records.h"
#include "portimport/framework/security_info.h"
#include "portimport/framework/security_tables.h"
#include "portimport/framework/text_helpers.h"
#include "portimport/framework/verify_hook.h"

namespace portimport {

// The dBASE table library that the reader is built on.
using namespace dbase;

namespace img = dbf_image;
using img::NumberAt;
using img::TextAt;
using img::TrimmedAt;

namespace {

constexpr const char* kDefaultTag = "Tessaloranthe Import";
constexpr const char* kMemoTag = "QV Import";
constexpr long kNumberCap = 999999999L;  // more digits than any key field holds

struct PassState {
  bool info_built = false;   // this pass made the security-info file
  PackedDate last_date = 0;  // the last date converted, for record 18
  std::string reading;       // the table open now, for the log of a failure
  bool keep_failed = false;  // a line could not be written to the scratch file
};
PassState g_pass;

void CloseTable(DbTable* t) {
  db_close(t);
  g_pass.reading.clear();
}

std::string WorkportFile(const std::string& directory, const char* name) {
  const std::string workport = dos::format("%s\\workport.por", directory.c_str());
  return dos::format("%s\\%s", workport.c_str(), name);
}

// Opens a table whose image fits the needs; nullptr (logged) when it is
// missing or laid out otherwise. The library raises for a damaged file.
DbTable* OpenTable(const std::string& path, const img::ImageNeed* needs, std::size_t count) {
  if (dos::access(path, dos::AccessTest::Exists) != dos::kOk) {
    ImportLogPrintf("Import file %s not found\n", path.c_str());
    return nullptr;
  }
  g_pass.reading = path;
  DbTable* t = db_open(path, 0L);
  std::string problem;
  bool fits = x_guarded([&] { return img::ImageFits(t, needs, count, &problem); }, [t] { db_close(t); });
  if (!fits) {
    ImportLogPrintf("Import file %s does not have the fields of the import: %s\n", path.c_str(),
                    problem.c_str());
    CloseTable(t);
    return nullptr;
  }
  return t;
}

// Calls visit(image, record number) for every record that is not deleted,
// in table order, then closes the table (also when a raise leaves).
template <class Visit>
void ForEachLiveRecord(DbTable* t, Visit&& visit) {
  x_guarded(
      [&] {
        std::uint8_t image[img::kImageSize];
        const std::uint32_t n = db_reccount(t);
        for (std::uint32_t r = 1; r <= n; ++r) {
          std::memset(image, 0, sizeof image);
          db_scatter(t, image, sizeof image);
          if (!db_deleted(t)) visit(image, r);
          db_go(t, 1, kDbGoRelative);
        }
      },
      [t] { db_close(t); });
  CloseTable(t);
}

// A date field by name, as a packed date; it becomes the last date converted.
PackedDate DateField(DbTable* t, const char* name) {
  const DbFieldValue* v = db_fieldval(t, db_fieldnum(t, name), 'D');
  g_pass.last_date = daynum_to_date(v->day);
  return g_pass.last_date;
}

std::string DateText(PackedDate d) {
  return dos::format("%02d/%02d/%d ", packed_month(d), packed_day(d), packed_year(d));
}

// The key a number has in the scratch file; -1 for one it cannot hold.
int KeyOf(long number) { return number >= 0 && number <= kFfstorKeyMax ? static_cast<int>(number) : -1; }

// Keeps a record's first line for the transactions. A number outside the
// keys is logged and its transactions are left out; a failed write of the
// scratch file fails the run, which would otherwise lose transactions.
void Keep(const std::string& line, int slot, long number, char* kept) {
  std::memset(kept, 0, kFfstorSlotSize);
  std::memcpy(kept, line.data(), line.size() < kFfstorLineMax ? line.size() : kFfstorLineMax);
  if (FfstorAccess(kept, slot, KeyOf(number), kFfstorStore) != 0) {
    ImportLogPrintf("Cannot keep %s for its transactions\n", kept);
    if (KeyOf(number) >= 0) g_pass.keep_failed = true;
  }
}

std::string QuotedOrTag(std::string text, const char* tag) {
  TrimRight(&text);
  return text.empty() ? std::string(tag) : QuoteSafe(text);
}

// The security-info record of one security; false when it has no
// symbol.
bool SecurityFromImage(DbTable* t, const std::uint8_t* image, SecurityInfoRecord* rec) {
  // Converted before the symbol is looked at, so that a skipped record still
  // sets the closing year: kept as the older version's import files carry it.
  PackedDate date = DateField(t, img::sec::kPriceDate);
  std::string symbol = TrimmedAt(image, img::sec::kSymbol);
  std::string name = TrimmedAt(image, img::sec::kName);
  if (symbol.empty()) return false;
  // A number text past the range of a double reads as an infinity, which
  // the import file cannot carry.
  if (!std::isfinite(NumberAt(image, img::sec::kPrice))) {
    ImportLogPrintf("Security %s of %s has a price out of range; left out\n", symbol.c_str(),
                    g_pass.reading.c_str());
    return false;
  }
  *rec = SecurityInfoRecord{};
  SetSecurityField(rec->name, sizeof rec->name, name.substr(0, img::sec::kNameKept));
  SetSecurityField(rec->symbol, sizeof rec->symbol, symbol.substr(0, img::sec::kSymbolKept));
  SetSecurityField(rec->text, sizeof rec->text,
                   TextAt(image, img::sec::kText).substr(0, img::sec::kTextKept));
  rec->code[0] = static_cast<char>(image[img::sec::kCode]);
  rec->price = NumberAt(image, img::sec::kPrice);
  rec->day = static_cast<std::uint8_t>(packed_day(date));
  rec->month = static_cast<std::uint8_t>(packed_month(date));
  rec->year = static_cast<std::int16_t>(packed_year(date));
  const int key = KeyOf(DbfNumber(TextAt(image, img::sec::kNumber)));
  rec->number = static_cast<std::int16_t>(key);
  DbfTypeClass tc = DbfTypeOfLetter(static_cast<char>(image[img::sec::kTypeLetter]));
  rec->type = static_cast<std::int16_t>(tc.type);
  rec->cls = static_cast<std::int16_t>(tc.cls);
  MarkSecurityInfo(rec);
  return true;
}

// The security-info file, built anew from KDZSEC.DBF. -1 to go on, else
// the pass's result.
int BuildSecurityInfo(const std::string& directory, int* count) {
  const std::string path = WorkportFile(directory, "KDZSEC.DBF");
  DbTable* t = OpenTable(path, img::kSecurityNeeds, std::size(img::kSecurityNeeds));
  if (!t) return kImportInputMissing;
  // The list of this run lives under the draft name only: it is deleted at
  // the end of the pass, and one that a killed run leaves behind must not
  // be taken for the Quicken reader's verified list.
  const std::string info = dos::format("%s\\QSEC2SI", directory.c_str());
  const std::string draft = sec_info_draft_path(info);
  dos::remove(info);
  dos::remove(draft);
  // The list is built anew: a file that could not be removed would bring
  // old records into it.
  for (const std::string& name : {info, draft}) {
    if (dos::access(name, dos::AccessTest::Exists) == dos::kOk) {
      ImportLogPrintf("Unable to open %s\n", name.c_str());
      CloseTable(t);
      return kImportInputMissing;
    }
  }
  ImportNoteWorkFile(draft);
  if (SecInfoOpen(draft) != 0) {
    ImportLogPrintf("Unable to open %s\n", draft.c_str());
    CloseTable(t);
    return kImportInputMissing;
  }
  g_pass.info_built = true;
  *count = 0;
  ForEachLiveRecord(t, [&](const std::uint8_t* image, std::uint32_t) {
    SecurityInfoRecord rec;
    if (!SecurityFromImage(t, image, &rec)) return;
    SecInfoWrite(*count, rec);
    ++*count;
  });
  if (*count == 0) {
    SecInfoDiscard();
    g_pass.info_built = false;
    return kImportNoSecurities;
  }
  return -1;
}

// Record 1 of one security.
void WriteDbfSecurityRecord(const SecurityInfoRecord& rec) {
  ImpPrintf(".START 1\n");
  char kept[kFfstorSlotSize];
  Keep(dos::format("%d \"%.12s\" \"%.26s\"", rec.type + 1, QuoteSafe(rec.symbol).c_str(),
                   QuoteSafe(rec.name).c_str()),
       kFfstorSecuritySlot, rec.number, kept);
  ImpPrintf("%s\n", kept);
  ImpPrintf("\"%s\"\n",
            QuotedOrTag(std::string(rec.text, strnlen(rec.text, sizeof rec.text)), kDefaultTag).c_str());
  WriteSecurityMiddleLines(rec);
  ImpPrintf("%02d/%02d/%d ", rec.month, rec.day, rec.year);
  double price = rec.price;
  if (rec.type == kTypeStock) PriceToFraction(&price);  // the price mark '4'
  ImpPrintf("%s\n-1 0\n", ImpNumber(price).c_str());
  ImpPrintf(".END\n\n");
}

// A table without a live record gives nothing to import: it is said so in
// the log, so that an empty import is not taken for a good one.
void LogNoRows(const std::string& path) { ImportLogPrintf("Import file %s has no rows\n", path.c_str()); }

// The records 2, from KDZPORT.DBF.
int ImportPortfolios(const std::string& directory) {
  const std::string path = WorkportFile(directory, "KDZPORT.DBF");
  DbTable* t = OpenTable(path, img::kPortfolioNeeds, std::size(img::kPortfolioNeeds));
  if (!t) return kImportInputMissing;
  int rows = 0;
  ForEachLiveRecord(t, [&](const std::uint8_t* image, std::uint32_t) {
    ++rows;
    const std::string description = TrimmedAt(image, img::port::kDescription);
    const std::string name = TrimmedAt(image, img::port::kName);
    const char flag = image[img::port::kFlag] == 'D' ? 'Y' : 'N';
    const long number = DbfNumber(TextAt(image, img::port::kNumber));
    ImpPrintf(".START 2\n");
    char kept[kFfstorSlotSize];
    Keep(dos::format("QV%.4ld 1 \"%s\"", number, QuoteSafe(name).c_str()), kFfstorPortfolioSlot, number,
         kept);
    ImpPrintf("%s\n", kept);
    ImpPrintf("2 %c 1 N 0.0\n", flag);
    ImpPrintf("\"%s\"\n", QuotedOrTag(description, kDefaultTag).c_str());
    ImpPrintf("N \" \" \" \" \" \" \" \"\n");
    ImpPrintf(".END\n\n");
  });
  if (rows == 0) LogNoRows(path);
  return kImportOk;
}

// The records 3 and 4, from KDZTRANS.DBF.
int ImportTransactions(const std::string& directory) {
  const std::string path = WorkportFile(directory, "KDZTRANS.DBF");
  DbTable* t = OpenTable(path, img::kTransactionNeeds, std::size(img::kTransactionNeeds));
  if (!t) return kImportInputMissing;
  int rows = 0;
  ForEachLiveRecord(t, [&](const std::uint8_t* image, std::uint32_t record) {
    ++rows;
    const std::string memo = TrimmedAt(image, img::trans::kMemo);
    const char code = static_cast<char>(image[img::trans::kCode]);
    const int kind = code == '0' ? 3 : code == '2' ? 4 : 0;
    if (kind == 0) return;
    const double shares = NumberAt(image, img::trans::kShares);
    const double price = NumberAt(image, img::trans::kPrice);
    const double commission = NumberAt(image, img::trans::kCommission);
    if (!std::isfinite(shares) || !std::isfinite(price) || !std::isfinite(commission)) {
      ImportLogPrintf("Transaction %lu of %s has a number out of range; left out\n",
                      static_cast<unsigned long>(record), path.c_str());
      return;
    }
    const long portfolio = DbfNumber(TextAt(image, img::trans::kPortfolio));
    const long security = DbfNumber(TextAt(image, img::trans::kSecurity));
    char port_line[kFfstorSlotSize], sec_line[kFfstorSlotSize];
    // A transaction whose portfolio or security gave no record would be
    // written with another one's line: it is left out, and said so.
    if (FfstorAccess(port_line, kFfstorPortfolioSlot, KeyOf(portfolio), kFfstorFetch) != 0) {
      ImportLogPrintf("Transaction %lu of %s names portfolio %ld, which has no record; left out\n",
                      static_cast<unsigned long>(record), path.c_str(), portfolio);
      return;
    }
    if (FfstorAccess(sec_line, kFfstorSecuritySlot, KeyOf(security), kFfstorFetch) != 0) {
      ImportLogPrintf("Transaction %lu of %s names security %ld, which has no record; left out\n",
                      static_cast<unsigned long>(record), path.c_str(), security);
      return;
    }
    ImpPrintf(".START %d\n", kind);
    ImpPrintf("%s\n", port_line);
    ImpPrintf("%s\n", sec_line);
    ImpPrintf("%s", DateText(DateField(t, img::trans::kTradeDate)).c_str());
    ImpPrintf("%s", DateText(DateField(t, img::trans::kSettleDate)).c_str());
    ImpPrintf("\"%s\"\n", QuotedOrTag(memo, kMemoTag).c_str());
    // The price takes the fraction form when its own security is a stock,
    // as that security's record 1 says (the first number of its line).
    double shown = price;
    if (std::atoi(sec_line) == kTypeStock + 1) PriceToFraction(&shown);
    ImpPrintf("%s ", ImpNumber(shares).c_str());
    ImpPrintf("%s\n", ImpNumber(shown).c_str());
    double amount = price * shares;
    if (image[img::trans::kBondMark] == 'B') amount = amount * 0.01;
    ImpPrintf("0 0 0 %s 0 0 %s %s\n", ImpNumber(commission).c_str(), ImpNumber(amount).c_str(),
              ImpNumber(commission + amount).c_str());
    ImpPrintf("N\n");
    ImpPrintf(".END\n\n");
  });
  if (rows == 0) LogNoRows(path);
  return kImportOk;
}

int RunPass(const std::string& directory) {
  char none[kFfstorSlotSize] = {};
  ImportNoteWorkFile(kFfstorFile);
  if (FfstorAccess(none, 0, 0, kFfstorOpen) != 0) {
    ImportLogPrintf("Unable to open %s\n", kFfstorFile);
    return kImportInputMissing;
  }
  int count = 0;
  int rc = BuildSecurityInfo(directory, &count);
  if (rc >= 0) return rc;
  if (VerifySecurities(directory, 'T') != 0) return kImportCancelled;
  if (SecInfoWriteFailed()) {
    ImportLogPrintf("Cannot write file %s.\n", SecInfoPath().c_str());
    return kImportCannotCreate;
  }
  for (int i = count - 1; i >= 0; --i) {
    SecurityInfoRecord rec;
    if (SecInfoRead(i, &rec) != 0) {
      ImportLogPrintf("Security %d of %s cannot be read; left out\n", i, SecInfoPath().c_str());
      continue;
    }
    WriteDbfSecurityRecord(rec);
  }
  SecInfoDiscard();
  g_pass.info_built = false;

  rc = ImportPortfolios(directory);
  if (rc != kImportOk) return rc;
  rc = ImportTransactions(directory);
  if (rc != kImportOk) return rc;
  if (g_pass.keep_failed) {
    ImportLogPrintf("Cannot write file %s.\n", kFfstorFile);
    return kImportCannotCreate;
  }
  ImpPrintf(".START 18\n");
  ImpPrintf("%d\n", packed_year(g_pass.last_date));
  ImpPrintf(".END\n\n");
  return kImportOk;
}

}  // namespace

long DbfNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    v = v > kNumberCap / 10 ? kNumberCap : v * 10 + (text[i] - '0');
  return negative ? -v : v;
}

DbfTypeClass DbfTypeOfLetter(char letter) {
  switch (letter) {
    case 'S':
    case 's': return {kTypeStock, 0};  // MCGE
    case 'B':
    case 'b': return {kTypeBond, 9};  // CRPB
    case 'C':
    case 'c': return {kTypeMutualFund, 8};  // CASH
    case 'M':
    case 'm': return {kTypeMutualFund, 0};  // MCGE
    case 'P':
    case 'p': return {kTypeMutualFund, 14};  // PMET
    default: return {kTypeOther, kClassOther};
  }
}

ImportFiles DbfImportFiles(const std::string& directory) {
  const std::string list = dos::format("%s\\QSEC2SI", directory.c_str());
  return {{WorkportFile(directory, "KDZSEC.DBF"), WorkportFile(directory, "KDZPORT.DBF"),
           WorkportFile(directory, "KDZTRANS.DBF")},
          {list, sec_info_draft_path(list), kFfstorFile}};
}

int ImportDbfFiles(const std::string& directory) {
  g_pass = PassState{};
  SetImportCleanup(DbfImportCleanup);
  const int result = RunPass(directory);
  DbfImportCleanup();
  SetImportCleanup(nullptr);
  return result;
}

void DbfImportCleanup() {
  if (g_pass.info_built) SecInfoDiscard();
  g_pass.info_built = false;
  char none[kFfstorSlotSize] = {};
  FfstorAccess(none, 0, 0, kFfstorRemove);
}

void DbfImportAbandon(const XException* failure) {
  if (failure) {
    ImportLogPrintf("Error: %s\n", x_errtext(failure->code));
    if (failure->message) ImportLogPrintf("Message: %s\n", failure->message->c_str());
  }
  if (!g_pass.reading.empty()) ImportLogPrintf("The error came while reading %s\n", g_pass.reading.c_str());
  SetImportCleanup(nullptr);
  DbfImportCleanup();
  ImportFinish(kImportInputMissing);
}

}  // namespace portimport
