// Schema and flat files that cannot be right are refused where they are
// loaded, with a clear error, never taken for a class that then fails (or
// answers wrongly) at every use.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dblib/base/error_codes.h"
#include "dblib/flat/flat_file.h"
#include "dblib/flat/flat_layout.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/search.h"
#include "dblib/objects/tests/flat_bond_records.h"
#include "dblib/schema/schema_records.h"
#include "dblib/schema/startup.h"
#include "platform/recmgr/recmgr.h"
#include "testsupport/flat_writer.h"
#include "testsupport/objects_test_support.h"
#include "testsupport/sample_schema.h"

namespace dblib {
namespace {

using flatbond::kBond;
using flatbond::kBondLength;
using flatbond::stored_bond;

class RefusedLoadTest : public objtest::ObjectsTest {
 protected:
  // The library started again from the raw files of these classes (the
  // schema file of before removed): the result of DMStartup.
  int restart_on(const std::vector<sampleschema::SampleClass>& all) {
    DMShutdown();
    reset_object_layer();
    recmgr::remove_file("_Schema.btr");
    scratch.write("_Class.raw", sampleschema::class_raw_bytes(all));
    scratch.write("_Attribu.raw", sampleschema::attribute_raw_bytes(all));
    scratch.write("_Index.raw", sampleschema::index_raw_bytes(all));
    errors.clear();
    clear_log();
    const int started = DMStartup();
    install_object_seams();
    reset_object_table();
    return started;
  }
  // The bond class's .dat: four bonds, slot 1 free.
  std::string bond_file() {
    return flattest::build_flat_file(kBondLength, flattest::class_indexes(kBond),
                                     {stored_bond(40, "D"), std::nullopt, stored_bond(10, "A"),
                                      stored_bond(30, "C"), stored_bond(20, "B")});
  }
  int logged(const std::string& part) {
    int n = 0;
    for (const std::string& l : log_lines()) n += l.find(part) != std::string::npos;
    return n;
  }
};

using Classes = std::vector<sampleschema::SampleClass>;
sampleschema::SampleClass& class_of(Classes& all, int cls) {
  for (sampleschema::SampleClass& c : all)
    if (c.record.cls == cls) return c;
  throw std::runtime_error("no class");
}

// Raw schema files that cannot make a sound class: the load is refused,
// no schema file is kept, and the library does not start.
TEST_F(RefusedLoadTest, RawSchemaThatCannotBeRightIsRefused) {
  struct Case {
    const char* what;
    std::function<void(Classes&)> change;
    int started;     // DMStartup's result
    int error_code;  // the ProcessError reported (0: none)
  } const cases[] = {
      {"the sample schema", [](Classes&) {}, 1, 0},
      {"an index path naming an attribute the class lacks",
       [](Classes& all) { class_of(all, 3110).indexes[1].paths[0].ids[0] = 77; }, 0, kErrAttributeSubscript},
      {"an index path naming a member the nested class lacks",
       [](Classes& all) { class_of(all, 3100).indexes[1].paths[0].ids[1] = 9; }, 0, kErrAttributeSubscript},
      {"an index path ending on a structure without a member",
       [](Classes& all) { class_of(all, 3100).indexes[1].paths[0].ids[1] = -1; }, 0, kErrAttributeSubscript},
      // 2044 + 0 + 4 = 2048 bytes stored: the largest a class may have.
      {"a record of 2044 bytes", [](Classes& all) { class_of(all, 3112).record.record_length = 2044; }, 1, 0},
      {"a record of 2045 bytes", [](Classes& all) { class_of(all, 3112).record.record_length = 2045; }, 0,
       kErrSchemaFileCreate},
      {"a record of 2000 bytes and 45 extra",
       [](Classes& all) {
         class_of(all, 3112).record.record_length = 2000;
         class_of(all, 3112).record.extra_length = 45;
       },
       0, kErrSchemaFileCreate},
      {"a record of 65535 bytes", [](Classes& all) { class_of(all, 3112).record.record_length = 65535; }, 0,
       kErrSchemaFileCreate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Classes all = sampleschema::sample_classes();
    c.change(all);
    EXPECT_EQ(restart_on(all), c.started);
    EXPECT_EQ(scratch.exists("_Schema.btr"), c.started == 1);
    if (c.error_code) {
      EXPECT_GE(errors_with_code(c.error_code), 1);
    } else {
      EXPECT_TRUE(errors.empty());
    }
  }
}

// A .dat whose index blocks do not hold is refused at open: no search
// answers from it, and the refusal is logged once, however often the class
// is searched, until the file changes.
TEST_F(RefusedLoadTest, FlatFilesThatCannotBeRightAreRefusedOnce) {
  const std::string good = bond_file();
  const FlatFileHeader h = decode_flat_header(reinterpret_cast<const std::uint8_t*>(good.data()));
  auto set_entry = [&](int index, int entry, int value) {
    std::string f = good;
    le::put_i16(reinterpret_cast<std::uint8_t*>(f.data()) + flat_index_block_offset(h, index) + 2 * entry,
                static_cast<std::int16_t>(value));
    return f;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* fault;  // nullptr: the file is sound
  } const cases[] = {
      {"a sound file", good, nullptr},
      {"an index entry naming the free slot", set_entry(0, 0, 1), "index 0 names free slot 1"},
      {"an index entry of the second index naming the free slot", set_entry(1, 3, 1),
       "index 1 names free slot 1"},
      {"a position entry that does not point back", set_entry(0, h.active + 2, 3),
       "index 0 maps slot 2 to 3"},
      {"a free slot's position entry naming a place", set_entry(1, h.active + 1, 0),
       "index 1 maps slot 1 to 0"},
      {"an index entry naming a slot outside the file", set_entry(0, 0, 999),
       "index 0 position 0 names slot 999"},
      {"a header that promises more than the file holds", good.substr(0, good.size() - 1), "file of "},
  };
  ASSERT_EQ(AddFlatClass(kBond, 0), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseFlatFiles();
    scratch.write("bond.dat", c.bytes);
    clear_log();
    int found = 0;
    for (int round = 0; round < 25; ++round) {
      for (std::int16_t index : {1, 2}) {
        ObjectNumber n = DMFirst(kBond, index);
        while (n != kNoObject) {
          ++found;
          ObjectNumber next = DMNext(n, kBond, index);
          DMRelease(n);
          n = next;
        }
      }
    }
    if (!c.fault) {
      EXPECT_EQ(found, 25 * 2 * 4);
      EXPECT_EQ(logged("OpenFlatFile(bond.dat)"), 0);
      continue;
    }
    EXPECT_EQ(found, 0);
    EXPECT_EQ(logged(std::string("OpenFlatFile(bond.dat): ") + c.fault), 1);
    EXPECT_EQ(logged("OpenFlatFile(bond.dat)"), 1);
    // The file made right is opened again.
    scratch.write("bond.dat", good + std::string(c.bytes.size() == good.size() ? 1 : 0, '\0'));
    EXPECT_NE(DMFirst(kBond, 1), kNoObject);
  }
}

// A missing .dat is said once too; once it exists it is opened.
TEST_F(RefusedLoadTest, AMissingFlatFileIsSaidOnceAndOpenedOnceMade) {
  ASSERT_EQ(AddFlatClass(kBond, 0), 2);
  for (int round = 0; round < 30; ++round) EXPECT_EQ(DMFirst(kBond, 1), kNoObject);
  EXPECT_EQ(logged("OpenFlatFile(bond.dat): cannot open"), 1);
  scratch.write("bond.dat", bond_file());
  ObjectNumber n = DMFirst(kBond, 1);
  ASSERT_NE(n, kNoObject);
  EXPECT_EQ(i16_at(n, 0), 10);
  DMRelease(n);
}

}  // namespace
}  // namespace dblib
