/*
 * Runs the MYM import, with the dialogs installed first because VerifySecurities needs a verifier.
 */
#include "portimport/framework/import_framework.h"
#include "portimport/readers/mym_reader.h"
#include "portimport/verify/verify_dialogs.h"

int main(int argc, char** argv) {
  portimport::InstallVerifyDialogs();
  return portimport::ImportMain(argc, argv, portimport::ImportMymFiles, portimport::MymImportFiles);
}
