// MYM portfolio exports (mymimport): the input is the security list MSEC,
// the long positions MPORT and the short positions MSHORT, between file
// separators, imported whole. See fuzz/import_run.h for what is checked.
#include "fuzz/fuzz_support.h"
#include "fuzz/import_run.h"
#include "portimport/readers/mym_reader.h"

using namespace portimport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  const auto files = fuzz::split_files(data, size, 3);
  fuzz::write_file("in/MSEC", files[0]);
  fuzz::write_file("in/MPORT", files[1]);
  if (!files[2].empty()) fuzz::write_file("in/MSHORT", files[2]);
  fuzz::run_import("mym_portfolio", ImportMymFiles);
  return 0;
}
