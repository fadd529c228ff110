// Replaces, moves or removes a record-manager file, as a program does with
// a file it rebuilds: the program the file-replacing kill test kills.
//   recmgr_create_tool create FILE      Create over FILE
//   recmgr_create_tool move FROM TO     move FROM over TO
//   recmgr_create_tool remove FILE      remove FILE
// A file already moved or removed is done (exit 0). Exit code: 0, or 1
// with the failure on standard error.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/recmgr/tests/recmgr_create_def.h"
#include "platform/recmgr/tests/recmgr_test_util.h"

int main(int argc, char** argv) {
  const std::string op = argc > 1 ? argv[1] : "";
  recmgr::set_present(true);
  int rc = -1;
  if (op == "create" && argc == 3) {
    recmgr_test::Client c;
    rc = c.create(argv[2], recmgr_test::replacing_def());
  } else if (op == "move" && argc == 4) {
    // A second run after the move has nothing left to move.
    rc = std::filesystem::exists(argv[2]) ? recmgr::move_file(argv[2], argv[3]) : 0;
  } else if (op == "remove" && argc == 3) {
    rc = std::filesystem::exists(argv[2]) ? recmgr::remove_file(argv[2]) : 0;
  } else {
    std::fprintf(stderr, "usage: recmgr_create_tool create FILE | move FROM TO | remove FILE\n");
    return 2;
  }
  if (rc != 0) std::fprintf(stderr, "%s: %d\n", op.c_str(), rc);
  return rc == 0 ? 0 : 1;
}
