/*
 * Runs the Quicken import; the dialogs go in first because VerifySecurities fails without a
 * verifier.
 */
#include "portimport/framework/import_framework.h"
#include "portimport/readers/quicken_reader.h"
#include "portimport/verify/verify_dialogs.h"

int main(int argc, char** argv) {
  portimport::InstallVerifyDialogs();
  return portimport::ImportMain(argc, argv, portimport::ImportQuickenFiles, portimport::QuickenImportFiles);
}
