// deltas.pth, the file-group directories of a deltas run: the input is the
// file, read by deltas' start-up into the schema's file groups, whose class
// file names are then built. A line that does not scan, or names a
// directory too long for its field, is not used; nothing reads or writes
// past a field. (The class files themselves are not opened: the file may
// name any directory.) Checked here: the directory of every type record a
// line names keeps its terminating zero inside its field, and a class file
// name is at most that directory and the class's file name (with ".btr").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "dblib/objects/class_files.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "deltas/core/startup.h"
#include "fuzz/database_host.h"
#include "fuzz/fuzz_support.h"
#include "testsupport/sample_schema.h"

namespace {

// The (type, subtype) pairs the lines of the file begin with.
std::set<std::pair<int, int>> types_named(std::string_view file) {
  std::set<std::pair<int, int>> out;
  std::istringstream lines{std::string(file)};
  std::string line;
  while (std::getline(lines, line) && out.size() < 64) {
    int type = 0, subtype = 0;
    if (std::sscanf(line.c_str(), "%d %d", &type, &subtype) == 2) out.insert({type, subtype});
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  fuzz::DatabaseHost host;
  if (!host.started()) fuzz::fail("deltas_pth", "the database library did not start");
  fuzz::write_file("deltas.pth", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  deltas::ReadPathOverrides();
  namespace sc = dblib::schema;
  for (const auto& [type, subtype] : types_named(file)) {
    dblib::TypeHold t(static_cast<std::int16_t>(type), static_cast<std::int16_t>(subtype));
    if (t && !std::memchr(t.get() + sc::kTypPathOff, 0, sc::kTypPathSize))
      fuzz::fail("deltas_pth", "the directory of type " + std::to_string(type) + " " +
                                   std::to_string(subtype) + " fills its field without its terminating zero");
  }
  constexpr std::size_t kLongestName = sc::kTypPathSize - 1 + sc::kClsFileNameSize - 1 + 4;
  for (const auto& c : sampleschema::sample_classes()) {
    dblib::ClassHold rec(c.record.cls);
    if (!rec) {
      rec.forget();  // a class record not had is not released
      continue;
    }
    for (std::int16_t subtype : {0, -1, 1})
      if (dblib::BuildClassFileName(rec.get(), subtype).size() > kLongestName)
        fuzz::fail("deltas_pth", "a class file name longer than its directory and file name");
  }
  return 0;
}
