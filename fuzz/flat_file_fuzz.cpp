// Flat ".dat" files: the input is the file of the sample bond class
// (3090: a number on index 1, a name on index 2), checked by the layout
// checker and searched with every search type on both indexes. Whatever it
// holds, every search answers without reading outside its buffers; a file
// the checker passes gives back each of its records once in each index.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dblib/flat/flat_check.h"
#include "dblib/flat/flat_file.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/object_table.h"
#include "dblib/objects/search.h"
#include "dblib/schema/key_compare.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_records.h"
#include "fuzz/database_host.h"
#include "fuzz/fuzz_support.h"
#include "testsupport/flat_searches.h"
#include "testsupport/flat_writer.h"

namespace {

using namespace dblib;

constexpr std::int16_t kBond = 3090;
constexpr std::uint16_t kBondLength = 64;

// True when the header's indexes are the class's: their count and key
// lengths (the library refuses to search an index that differs).
bool made_for_the_class(const FlatFileHeader& h, const std::vector<IndexEntry>& indexes) {
  if (h.index_count != static_cast<int>(indexes.size())) return false;
  for (std::size_t i = 0; i < indexes.size(); ++i)
    if (h.key_lengths[i] != KeyLength(indexes[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  fuzz::DatabaseHost host;
  if (!host.started()) fuzz::fail("flat_file", "the database library did not start");
  const std::string name = []() -> std::string {
    const ClassHold rec(kBond);
    return rec ? flat_file_name(BuildClassFileName(rec.get(), 0)) : "bond.dat";
  }();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::write_file(name, bytes);
  const std::vector<IndexEntry> indexes = flattest::class_indexes(kBond);
  const std::string fault = check_flat_file(bytes, flat_index_order(indexes, kBondLength));
  AddFlatClass(kBond, 0);
  flattest::search_every_type(kBond);
  if (fault.empty() && made_for_the_class(decode_flat_header(data), indexes)) {
    const FlatFileHeader h = decode_flat_header(data);
    for (std::int16_t index : {1, 2}) {
      for (bool forward : {true, false}) {
        const int seen = flattest::walk_index(kBond, index, forward, h.active);
        if (seen != h.active) {
          fuzz::fail("flat_file", "a sound file of " + std::to_string(h.active) + " records gave " +
                                      std::to_string(seen) + " walking index " + std::to_string(index) +
                                      (forward ? " forward" : " back"));
        }
      }
    }
  } else {
    flattest::walk_index(kBond, 1, true, 50);
    flattest::walk_index(kBond, 2, false, 50);
  }
  CloseFlatFiles();
  return 0;
}
