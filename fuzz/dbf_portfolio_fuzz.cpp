// The older version's portfolio tables (dbfimport): the input is
// KDZSEC.DBF, KDZPORT.DBF and KDZTRANS.DBF, between file separators, in
// workport.por of the import directory, imported whole. A damaged table
// ends the run with the library's exception, tidied as the program tidies
// it; see fuzz/import_run.h for what else is checked.
#include <cstdio>
#include <cstdlib>

#include "dbase/table/exceptions.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/import_run.h"
#include "portimport/dbf/dbf_reader.h"
#include "portimport/framework/import_framework.h"

using namespace portimport;
using namespace dbase;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  const auto files = fuzz::split_files(data, size, 3);
  fuzz::write_file("in/workport.por/KDZSEC.DBF", files[0]);
  fuzz::write_file("in/workport.por/KDZPORT.DBF", files[1]);
  fuzz::write_file("in/workport.por/KDZTRANS.DBF", files[2]);
  try {
    fuzz::run_import("dbf_portfolio", ImportDbfFiles);
  } catch (const XException& e) {
    DbfImportAbandon(&e);
    if (fuzz::file_exists(kDefaultImportFile))
      fuzz::fail("dbf_portfolio", "an import file left after a damaged table");
  }
  return 0;
}
