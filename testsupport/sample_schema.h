// A small research schema for tests and the demo: the raw files
// `_Class.raw`, `_Attribu.raw` and `_Index.raw` of the flat research classes
// (3070, 3080, 3090, 3110, 3112, 3115, 3130), the record-manager research
// classes (3100, 3105, with the structure class 3199), the configuration
// classes 5100, 5150 and 5200 and the budget class 1400 (5150 and 1400 in
// the member database's file group).
//
// The research records are laid out so that the fields the update program
// reads stand on attributes of the right types: the texts and numbers of its
// progress descriptions, and the single floats and 16-bit integers of the
// derived statistics of classes 3070 and 3080.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dblib/schema/schema_entries.h"

namespace sampleschema {

// One raw attribute record.
inline dblib::RawAttributeRecord raw_attr(int cls, int id, int type, int offset, int length, int dims = 0,
                                          int dim1 = 0, int dim2 = 0, int nested = 0) {
  dblib::RawAttributeRecord a;
  a.cls = static_cast<std::int16_t>(cls);
  a.id = static_cast<std::int16_t>(id);
  a.type = static_cast<std::uint8_t>(type);
  a.dims = static_cast<std::uint8_t>(dims);
  a.nested_class = static_cast<std::int16_t>(nested);
  a.offset = static_cast<std::int16_t>(offset);
  a.length = static_cast<std::int16_t>(length);
  a.dim1 = static_cast<std::int16_t>(dim1);
  a.dim2 = static_cast<std::int16_t>(dim2);
  return a;
}

struct SampleClass {
  dblib::ClassRecord record;  // as `_Class.raw` holds it: no entries yet
  std::vector<dblib::RawAttributeRecord> attributes;
  std::vector<dblib::RawIndexRecord> indexes;
};

// File groups of the sample classes (and of test classes of their own).
constexpr int kResearchType = 1;
constexpr int kConfigType = 2;
constexpr int kMemberType = 3;
// The member database's file group (type, default subtype), which
// memberimport points at the member's directory: the budget (1400) and the
// member's setup records (5150) are in it.
constexpr int kMemberDbType = 0;
constexpr int kMemberDbSubtype = 1;

std::vector<SampleClass> sample_classes();
const SampleClass* find_sample_class(const std::vector<SampleClass>& all, int cls);

// The bytes of the three raw files. interleave: attribute and index records
// of the classes alternate (one record of each class in turn) instead of
// standing together.
std::string class_raw_bytes(const std::vector<SampleClass>& all);
std::string attribute_raw_bytes(const std::vector<SampleClass>& all, bool interleave = false);
std::string index_raw_bytes(const std::vector<SampleClass>& all, bool interleave = false);

// Writes the three files into a directory (a DOS path; "" for the current
// one). 0, or the DOS error of the first write that failed.
int write_sample_schema(std::string_view dir, bool interleave = false);

}  // namespace sampleschema
