#include "portimport/import_framework.h"
#include "portimport/quicken_reader.h"
#include "portimport/verify_dialogs.h"

int main(int argc, char** argv) {
  InstallVerifyDialogs();
  return ImportMain(argc, argv, ImportQuickenFiles);
}
