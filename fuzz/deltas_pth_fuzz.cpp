// deltas.pth, the file-group directories of a deltas run: the input is the
// file, read by deltas' start-up into the schema's file groups, whose class
// file names are then built. A line that does not scan, or names a
// directory too long for its field, is not used; nothing reads or writes
// past a field. (The class files themselves are not opened: the file may
// name any directory.)
#include <cstdlib>
#include <string_view>

#include "dblib/objects/class_files.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_records.h"
#include "deltas/core/startup.h"
#include "fuzz/database_host.h"
#include "fuzz/fuzz_support.h"
#include "testsupport/sample_schema.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  fuzz::DatabaseHost host;
  if (!host.started()) fuzz::fail("deltas_pth", "the database library did not start");
  fuzz::write_file("deltas.pth", std::string_view(reinterpret_cast<const char*>(data), size));
  deltas::ReadPathOverrides();
  for (const auto& c : sampleschema::sample_classes()) {
    const std::uint8_t* rec = dblib::DMGetClass(c.record.cls);
    if (!rec) continue;
    for (std::int16_t subtype : {0, -1, 1}) dblib::BuildClassFileName(rec, subtype);
    dblib::DMReleaseClass(c.record.cls);
  }
  return 0;
}
