#include <optional>

#include "dbase/table/exceptions.h"
#include "platform/screen/screen_backend.h"
#include "portimport/dbf/dbf_reader.h"
#include "portimport/framework/import_framework.h"
#include "portimport/verify/verify_dialogs.h"

int main(int argc, char** argv) {
  InstallVerifyDialogs();
  std::optional<XException> failure;
  return x_main(
      [&] {
        try {
          return ImportMain(argc, argv, ImportDbfFiles);
        } catch (const XException& e) {
          failure = e;
          throw;
        }
      },
      // The run's own files are tidied before the console lines; a terminal
      // that showed the dialogs is given back first, so the lines can be read.
      [&] {
        DbfImportAbandon(failure ? &*failure : nullptr);
        screen::stop();
      });
}
