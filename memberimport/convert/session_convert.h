// Conversion of one older-version session (mode "w", after the session
// choice has named the file and made "workport.por"): the file is loaded
// into the session image, the budget, the balance sheet and the plans are
// converted in that order, and the portfolio tables embedded in the file
// are copied into "workport.por" of the import directory, where dbfimport
// reads them in a later run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "memberimport/convert/setup_store.h"
#include "memberimport/session/import_result.h"
#include "memberimport/session/session_layout.h"

namespace memberimport {

// What the program hands the conversion.
struct SessionConvertHost {
  // The image the session is loaded into (the program's one image).
  OldSessionImage* image = &TheSessionImage();
  // The budget conversion (the program passes ConvertOldBudget): 0, or the
  // result that ends the conversion. Left empty, the budget step is not run.
  std::function<std::int16_t(const OldSessionImage&)> convert_budget;
  // Where the balance sheet and the plans are stored: the member
  // database's configuration records (class 5150) when left empty.
  SetupRecordStore setup_store;
};

// Converts the session file `session_file` of `import_dir` (a prefix of
// file names ending with the path separator): 0; 1 when the file cannot be
// opened; the first nonzero result of the budget (5, 6, 9), balance-sheet
// and plan conversions (7); or of the extraction (3, 11, 14). The session
// file is always closed before it returns.
std::int16_t ConvertOldSession(const std::string& import_dir, const std::string& session_file,
                               const SessionConvertHost& host);

}  // namespace memberimport
