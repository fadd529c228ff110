#include <optional>

#include "dbase/table/exceptions.h"
#include "platform/screen/screen_backend.h"
#include "portimport/dbf/dbf_reader.h"
#include "portimport/framework/import_framework.h"
#include "portimport/verify/verify_dialogs.h"

int main(int argc, char** argv) {
  portimport::InstallVerifyDialogs();
  std::optional<dbase::XException> failure;
  return dbase::x_main(
      [&] {
        try {
          return portimport::ImportMain(argc, argv, portimport::ImportDbfFiles, portimport::DbfImportFiles);
        } catch (const dbase::XException& e) {
          failure = e;
          throw;
        }
      },
      // The run's own files are tidied before the console lines; a terminal
      // that showed the dialogs is given back first, so the lines can be read.
      [&] {
        portimport::DbfImportAbandon(failure ? &*failure : nullptr);
        screen::stop();
      });
}
