// dBASE III tables and their memo files: the input is the table, then
// (after the file separator) its ".DBT". Opening either refuses the table
// with a library exception or gives one whose every record and field reads
// without leaving it (checked by fuzz::read_whole_table: fields inside the
// record, texts their field's, a canary after the scatter layout).
#include "dbase/table/exceptions.h"
#include "dbase/table/table.h"
#include "fuzz/dbf_support.h"
#include "fuzz/fuzz_support.h"

using namespace dbase;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  const auto files = fuzz::split_files(data, size, 2);
  fuzz::write_file("t.dbf", files[0]);
  if (!files[1].empty()) fuzz::write_file("t.dbt", files[1]);
  try {
    DbTable* t = db_open("t.dbf", 0);
    x_guarded([&] { fuzz::read_whole_table(t, 64); }, [&] { db_close(t); });
    db_close(t);
  } catch (const XException&) {
    // refused: the documented answer to a damaged table
  }
  return 0;
}
