// Test host for the library extensions: the sample schema and a few
// classes of our own (an attribute-path class with every attribute shape,
// its structure class, and the variable-length classes 4800 and 5500),
// started in a scratch directory under the profile a test asks for.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "dblib/base/profile.h"
#include "dblib/member/library_seams.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/object_table.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/recfile/bt_ops.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "platform/dos/le_bytes.h"
#include "testsupport/schema_test_support.h"

namespace ext2test {

using namespace dblib;
using namespace dblib::schema;

// The attribute-path class and what stands where in its 160-byte record.
constexpr std::int16_t kPathClass = 4700;
constexpr std::int16_t kPathStruct = 4701;  // i32 at 0, f32 at 4
enum PathAttr : std::int16_t {
  kI16 = 1,           // at 0
  kI32 = 2,           // at 2
  kF32 = 3,           // at 6
  kF64 = 4,           // at 10
  kChars10 = 5,       // at 18, one dimension of 10
  kGrid = 6,          // at 28, 3 x 4 16-bit integers
  kCharGrid = 7,      // at 52, 3 texts of 8 characters
  kStruct = 8,        // at 76, one structure of class 4701
  kStructs = 9,       // at 84, 3 structures
  kTextPtr = 10,      // at 108
  kObject = 11,       // at 112, an object of class 4701
  kChar = 12,         // at 120, a single character
  kRecNum16 = 10002,  // at 122, 16-bit record-number attribute
  kI32s = 13,         // at 124, 4 32-bit integers
  kF64s = 14,         // at 140, 2 doubles
};

using sampleschema::raw_attr;

inline RawIndexRecord raw_index(int cls, int id, int key_number, std::initializer_list<std::int16_t> ids) {
  RawIndexRecord r;
  r.cls = static_cast<std::int16_t>(cls);
  r.id = static_cast<std::int16_t>(id);
  r.key_number = static_cast<std::uint8_t>(key_number);
  r.unique = 1;
  for (AttributePath& p : r.paths) p = make_path({});
  for (std::int16_t a : ids) r.paths[r.segment_count++] = make_path({a});
  return r;
}

inline sampleschema::SampleClass own_class(int cls, const char* file, int record_length) {
  sampleschema::SampleClass c;
  c.record.cls = static_cast<std::int16_t>(cls);
  c.record.file_name = file;
  c.record.type = static_cast<std::int16_t>(sampleschema::kMemberType);
  c.record.record_length = static_cast<std::uint16_t>(record_length);
  return c;
}

inline std::vector<sampleschema::SampleClass> extended_classes() {
  auto all = sampleschema::sample_classes();
  auto p = own_class(kPathClass, "pathtest.btr", 160);
  p.attributes = {
      raw_attr(kPathClass, kI16, kAttrInteger, 0, 2),
      raw_attr(kPathClass, kI32, kAttrLong, 2, 4),
      raw_attr(kPathClass, kF32, kAttrFloat, 6, 4),
      raw_attr(kPathClass, kF64, kAttrDouble, 10, 8),
      raw_attr(kPathClass, kChars10, kAttrChar, 18, 10, 1, 10),
      raw_attr(kPathClass, kGrid, kAttrInteger, 28, 24, 2, 3, 4),
      raw_attr(kPathClass, kCharGrid, kAttrChar, 52, 24, 2, 3, 8),
      raw_attr(kPathClass, kStruct, kAttrStructure, 76, 8, 0, 0, 0, kPathStruct),
      raw_attr(kPathClass, kStructs, kAttrStructure, 84, 24, 1, 3, 0, kPathStruct),
      raw_attr(kPathClass, kTextPtr, kAttrText, 108, 4),
      raw_attr(kPathClass, kObject, kAttrObject, 112, 8, 0, 0, 0, kPathStruct),
      raw_attr(kPathClass, kChar, kAttrChar, 120, 1),
      raw_attr(kPathClass, kRecNum16, kAttrInteger, 122, 2),
      raw_attr(kPathClass, kI32s, kAttrLong, 124, 16, 1, 4),
      raw_attr(kPathClass, kF64s, kAttrDouble, 140, 16, 1, 2),
  };
  p.indexes = {raw_index(kPathClass, 1, 0, {kI16}), raw_index(kPathClass, 2, 1, {kRecNum16})};
  all.push_back(p);
  auto s = own_class(kPathStruct, "", 8);
  s.attributes = {raw_attr(kPathStruct, 1, kAttrLong, 0, 4), raw_attr(kPathStruct, 2, kAttrFloat, 4, 4)};
  all.push_back(s);
  // Variable-length classes of memberimport: keys within the fixed part.
  auto b = own_class(4800, "budgetx.btr", 150);
  b.attributes = {raw_attr(4800, 1, kAttrChar, 0, 20, 1, 20), raw_attr(4800, 2, kAttrInteger, 20, 2),
                  raw_attr(4800, 3, kAttrChar, 22, 128, 1, 128)};
  b.indexes = {raw_index(4800, 4800, 0, {1, 2})};
  all.push_back(b);
  auto q = own_class(5500, "plans.btr", 120);
  q.attributes = {raw_attr(5500, 1, kAttrChar, 0, 20, 1, 20), raw_attr(5500, 2, kAttrChar, 20, 100, 1, 100)};
  q.indexes = {raw_index(5500, 5500, 0, {1})};
  all.push_back(q);
  return all;
}

// Started on the extended schema under the profile the test names.
class Ext2Test : public schematest::SchemaTest {
 protected:
  void start(Profile p) {
    // The library's start-up seams but the allocator, which stays the
    // plain one whatever the profile.
    set_profile(p);
    install_object_seams();
    install_member_seams();
    const auto all = extended_classes();
    scratch.write("_Class.raw", sampleschema::class_raw_bytes(all));
    scratch.write("_Attribu.raw", sampleschema::attribute_raw_bytes(all));
    scratch.write("_Index.raw", sampleschema::index_raw_bytes(all));
    ASSERT_EQ(DMStartup(), 1);
    library_settings().dmTempBuffer = temp.data();
    reset_object_table();
    errors.clear();
    boxes.clear();
  }

  // The record of an object as bytes (nullptr-safe: empty when none).
  std::vector<std::uint8_t> record_of(ObjectNumber n, std::size_t length) {
    std::vector<std::uint8_t> out;
    if (const std::uint8_t* p = DMObjectData(n)) {
      out.assign(p, p + length);
      DMUnlockObject(n);
    }
    return out;
  }
  // The record stored at the object's position in its class file, with the
  // length the record manager returned.
  std::string stored_record(ObjectNumber n) {
    const std::int16_t cls = DMObjectClass(n);
    const std::uint8_t* rec = DMGetClass(cls);
    const int slot = rec ? ClassFile(rec, -1) : -1;
    DMReleaseClass(cls);
    if (slot < 0) return "<no file>";
    std::array<std::uint8_t, 2048> buf{};
    if (bt_get_direct(slot, 0, buf.data(), buf.size(), GetObjectPosition(n)) != kBtStatusOk) return "<none>";
    return std::string(reinterpret_cast<char*>(buf.data()), bt_data_length(slot));
  }

  std::array<std::uint8_t, 2048> temp{};
};

}  // namespace ext2test
