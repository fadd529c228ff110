// memberimport: brings an older-version session, a MYM budget or a Quicken
// budget into one member's database; the outcome is the exit code.
#include <string>
#include <vector>

#include "dblib/recfile/bt_file.h"
#include "memberimport/core/mi_host.h"
#include "memberimport/core/startup.h"
#include "platform/screen/screen_backend.h"

int main(int argc, char** argv) {
  // A dialog that can get no more input ends the run as a cancel would,
  // and like every run that fails it keeps none of its writes.
  screen::set_input_exhausted(memberimport::kExitInputExhausted, [] {
    dblib::bt_discard_writes();
    memberimport::CloseImportLog();
  });
  std::vector<std::string> args(argv + 1, argv + argc);
  return memberimport::RunMemberImport(args);
}
