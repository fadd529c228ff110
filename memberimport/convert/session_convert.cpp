/*
 * Runs one old session through its conversions under a single open file handle. ConvertOldSession
 * opens the file, loads it into the host's image and picks the record store; ConvertLoadedSession
 * then passes image and store from step to step and stops at the first nonzero result. The
 * extraction needs the file as well as the image, so the handle stays open until every step is
 * over.
 */
#include "memberimport/convert/session_convert.h"

#include "memberimport/convert/balance_sheet.h"
#include "memberimport/convert/plan_convert.h"
#include "memberimport/convert/portfolio_extract.h"
#include "memberimport/session/session_records.h"
#include "platform/dos/dos_file.h"

namespace memberimport {
namespace {

// The conversions and the extraction on the open, loaded session file.
std::int16_t ConvertLoadedSession(dos::Handle file, const std::string& import_dir,
                                  const SessionConvertHost& host, const SetupRecordStore& store) {
  OldSessionImage& image = *host.image;
  if (host.convert_budget)
    if (const std::int16_t r = host.convert_budget(image); r != kImportDone) return r;
  if (const std::int16_t r = ConvertBalanceSheet(image, store); r != kImportDone) return r;
  if (const std::int16_t r = ConvertPlans(image, store); r != kImportDone) return r;
  // Comes last, so a failed conversion leaves no portfolio file written.
  return ExtractPortfolioFiles(file, image, import_dir + kWorkportDirName);
}

}  // namespace

std::int16_t ConvertOldSession(const std::string& import_dir, const std::string& session_file,
                               const SessionConvertHost& host) {
  dos::Handle file = -1;
  if (dos::open(import_dir + session_file, dos::Access::Read, &file) != dos::kOk) return kImportInputMissing;
  LoadOldSession(file, *host.image);
  // Both routines must be set: a host that gives just one gets the database's pair.
  const SetupRecordStore store =
      host.setup_store.read && host.setup_store.write ? host.setup_store : DatabaseSetupStore();
  const std::int16_t r = ConvertLoadedSession(file, import_dir, host, store);
  dos::close(file);
  return r;
}

}  // namespace memberimport
