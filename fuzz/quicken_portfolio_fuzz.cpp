// Quicken portfolio and security reports (quickenimport): the input is the
// security report QSEC and the portfolio value report QPORT, between file
// separators, imported whole. See fuzz/import_run.h for what is checked.
#include "fuzz/fuzz_support.h"
#include "fuzz/import_run.h"
#include "portimport/readers/quicken_reader.h"

using namespace portimport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  const auto files = fuzz::split_files(data, size, 2);
  fuzz::write_file("in/QSEC", files[0]);
  fuzz::write_file("in/QPORT", files[1]);
  fuzz::run_import("quicken_portfolio", ImportQuickenFiles);
  return 0;
}
