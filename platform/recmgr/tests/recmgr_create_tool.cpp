// Creates a record-manager file over the one named on the command line,
// as a program replaces a file it rebuilds: the file the create kill test
// kills. Exit code: 0, or 1 with the Create status on standard error.
#include <cstdio>
#include <string>

#include "platform/recmgr/tests/recmgr_create_def.h"
#include "platform/recmgr/tests/recmgr_test_util.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: recmgr_create_tool FILE\n");
    return 2;
  }
  recmgr::set_present(true);
  recmgr_test::Client c;
  const std::int16_t st = c.create(argv[1], recmgr_test::replacing_def());
  if (st != 0) std::fprintf(stderr, "Create %s: status %d\n", argv[1], st);
  return st == 0 ? 0 : 1;
}
