#include "portimport/framework/security_refresh.h"

#include <cstdint>

#include "platform/dos/dos_file.h"
#include "portimport/framework/import_framework.h"
#include "portimport/framework/security_info.h"
#include "portimport/framework/verify_hook.h"

namespace portimport {

namespace {

std::string g_kept_path;  // the kept list while its draft is being verified

// A cancel that ends the program from inside the dialogs deletes the list
// as a cancel in the dialog does: the draft and the kept name.
void DiscardSecurityInfo() {
  SecInfoDiscard();
  dos::remove(g_kept_path);
}

// Builds the list from the other program's list under its draft name and
// lets the user verify it; only a confirmed list takes the kept name. 0,
// or the pass's result (the security-info file then deleted).
int BuildAndVerify(const std::string& directory, const SecurityListSource& src) {
  const std::string draft = sec_info_draft_path(src.info_path);
  SecInfoClose();
  dos::remove(draft);
  ImportNoteWorkFile(draft);
  if (dos::access(draft, dos::AccessTest::Exists) == dos::kOk || SecInfoOpen(draft) != 0) {
    ImportLogPrintf("Unable to open %s\n", draft.c_str());
    return kImportInputMissing;
  }
  g_kept_path = src.info_path;
  SetImportCleanup(DiscardSecurityInfo);
  int rc = src.read_list(directory);
  if (rc == 0) rc = VerifySecurities(directory, src.kind);
  SetImportCleanup(nullptr);
  if (rc != 0) {
    DiscardSecurityInfo();
    return kImportCancelled;
  }
  SecInfoClose();
  if (SecInfoWriteFailed()) {
    ImportLogPrintf("Cannot write file %s.\n", draft.c_str());
    DiscardSecurityInfo();
    return kImportCannotCreate;
  }
  if (dos::rename_synced(draft, src.info_path) != dos::kOk || SecInfoOpen(src.info_path) != 0) {
    ImportLogPrintf("Unable to open %s\n", src.info_path.c_str());
    dos::remove(draft);
    return kImportInputMissing;
  }
  return kImportOk;
}

bool ListIsNewer(const std::string& list_path, std::uint16_t info_date, std::uint16_t info_time,
                 bool* rebuild) {
  if (dos::access(list_path, dos::AccessTest::Exists) != dos::kOk) return false;
  dos::Handle h = -1;
  if (dos::open(list_path, dos::Access::Read, &h) != dos::kOk) {
    *rebuild = true;
    return true;
  }
  std::uint16_t date = 0, time = 0;
  if (dos::get_file_time(h, &date, &time) != dos::kOk) {
    *rebuild = true;
  } else {
    *rebuild = date > info_date || (date == info_date && time > info_time);
  }
  dos::close(h);
  return true;
}

}  // namespace

int OpenOrRefreshSecurityInfo(const std::string& directory, const SecurityListSource& src) {
  if (SecInfoOpen(src.info_path) != 0) {
    ImportLogPrintf("Unable to open %s\n", src.info_path.c_str());
    return kImportInputMissing;
  }
  bool rebuild = false;
  std::uint16_t info_date = 0, info_time = 0;
  SecInfoFileTime(&info_date, &info_time);
  if (!ListIsNewer(src.list_path, info_date, info_time, &rebuild))
    ImportLogPrintf("Required file %s not found\n", src.list_path.c_str());

  if (!rebuild && dos::access(src.position_path, dos::AccessTest::Exists) != dos::kOk)
    ImportLogPrintf("Required file %s not found\n", src.position_path.c_str());

  if (rebuild) {
    SecInfoDiscard();
    if (SecInfoOpen(src.info_path) != 0) {
      ImportLogPrintf("Unable to open %s\n", src.info_path.c_str());
      return kImportInputMissing;
    }
  }

  SecurityInfoRecord first;
  if (rebuild || SecInfoRead(0, &first) != 0) return BuildAndVerify(directory, src);
  return kImportOk;
}

}  // namespace portimport
