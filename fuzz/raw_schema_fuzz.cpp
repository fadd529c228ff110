// The raw schema files `_Class.raw`, `_Attribu.raw` and `_Index.raw` (the
// input holds the three, between file separators), built into the schema
// by a full start-up. Whatever they hold, the start builds the schema or
// refuses it, and the schema it builds can be read: every class it holds,
// its attributes and indexes, its dump and its class file. Checked here: a
// refused build leaves no schema file; a built one opens again from its
// schema file alone, and its classes read again.
#include <array>
#include <cstdio>
#include <set>
#include <string>

#include "dblib/base/host_hooks.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/object_table.h"
#include "dblib/objects/search.h"
#include "dblib/schema/schema_dump.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "dblib/schema/startup.h"
#include "fuzz/database_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos/le_bytes.h"
#include "testsupport/sample_schema.h"

namespace {

using namespace dblib;

// The class numbers the raw class file names, and those of the sample.
std::set<std::int16_t> classes_named(const std::string& class_file) {
  std::set<std::int16_t> out;
  for (const auto& c : sampleschema::sample_classes()) out.insert(c.record.cls);
  const auto* p = reinterpret_cast<const std::uint8_t*>(class_file.data());
  for (std::size_t at = 0; at + schema::kClassRecordSize <= class_file.size() && out.size() < 64;
       at += schema::kClassRecordSize)
    out.insert(le::get_i16(p + at + schema::kClsClassOff));
  return out;
}

void read_class(std::int16_t cls) {
  ClassHold rec(cls);
  if (!rec) {
    rec.forget();  // a class record not had is not released
    return;
  }
  const ClassRecord c = decode_class(rec.get());
  rec.reset();
  for (int a = -1; a < 100; a += 3) const AttributeHold entry(cls, static_cast<std::int16_t>(a));
  DumpClass(cls);
  // The first records of its first indexes: the class file is opened, or
  // made from the class's definition.
  for (int i = 0; i < c.index_count && i < 3 && i < static_cast<int>(c.indexes.size()); ++i) {
    const ObjectNumber n = DMFirst(cls, c.indexes[static_cast<std::size_t>(i)].id);
    if (n >= 0) DMRelease(n);
  }
}

// One start of the library in the work directory; when it is in service,
// the classes read. What DMStartup answered.
int start_and_read(const std::set<std::int16_t>& classes) {
  int log = -1;
  std::array<std::uint8_t, 2048> temp{};
  fuzz::prepare_library(Profile::Deltas, &log);
  library_settings().dmTempBuffer = temp.data();
  const int started = DMStartup();
  if (started == 1) {
    reset_object_table();
    for (std::int16_t cls : classes) read_class(cls);
  }
  fuzz::stop_library(&log);
  return started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  const auto files = fuzz::split_files(data, size, 3);
  fuzz::write_file("_Class.raw", files[0]);
  fuzz::write_file("_Attribu.raw", files[1]);
  fuzz::write_file("_Index.raw", files[2]);
  const std::set<std::int16_t> classes = classes_named(files[0]);
  if (start_and_read(classes) != 1) {
    if (fuzz::file_exists("_Schema.btr")) fuzz::fail("raw_schema", "a refused build left _Schema.btr");
    return 0;
  }
  // The schema file alone, as the next start of a program finds it.
  for (const char* raw : {"_Class.raw", "_Attribu.raw", "_Index.raw"}) std::remove(raw);
  const int reopened = start_and_read(classes);
  if (reopened != 1) fuzz::fail("raw_schema", "the schema file a build wrote does not open again");
  return 0;
}
