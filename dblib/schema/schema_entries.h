// Plain forms of the schema's entries and raw records, with their encoders
// and decoders over the byte layouts of dblib/schema/schema_layout.h.
//
// The cache hands out records as bytes (a locked sub-chunk); these
// structures are what callers build or read one entry at a time.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "dblib/schema/schema_layout.h"

namespace dblib {

// One packed KeySegment word, taken apart.
struct KeySegmentParts {
  std::uint8_t type = 0;     // 0 chars, 1 int16, 2 int32, 3 float, 4 double
  std::uint16_t offset = 0;  // 11 bits
  bool record_number = false;
  std::uint8_t element_length = 0;  // 6 bits
  std::uint16_t element_count = 0;  // 11 bits
};
std::uint32_t pack_key_segment(const KeySegmentParts& p);
KeySegmentParts split_key_segment(std::uint32_t word);

// One packed attribute locator word, taken apart.
struct LocatorParts {
  std::uint8_t type = 0;     // 3 bits
  std::uint8_t dims = 0;     // 2 bits
  std::uint16_t offset = 0;  // 11 bits
  std::uint16_t length = 0;  // 11 bits
};
std::uint32_t pack_locator(const LocatorParts& p);
LocatorParts split_locator(std::uint32_t word);

struct AttributeEntry {
  std::int16_t id = 0;
  std::int16_t nested_class = 0;
  std::int16_t dim1 = 0;
  std::int16_t dim2 = 0;
  std::uint32_t locator = 0;
};
AttributeEntry decode_attribute(const std::uint8_t* p);
void encode_attribute(std::uint8_t* p, const AttributeEntry& e);

struct IndexEntry {
  std::int16_t id = 0;
  std::uint16_t key_bits = 0;
  std::array<std::uint32_t, schema::kMaxSegments> segments{};
  int key_number() const { return key_bits & schema::kKeyNumberMask; }
  int segment_count() const { return (key_bits >> schema::kSegCountShift) & schema::kSegCountMask; }
  bool unique() const { return (key_bits & schema::kUniqueBit) != 0; }
};
IndexEntry decode_index(const std::uint8_t* p);
void encode_index(std::uint8_t* p, const IndexEntry& e);
std::uint16_t make_key_bits(int key_number, int segment_count, bool unique);

// A whole ClassRecord (1996 bytes).
struct ClassRecord {
  std::int16_t cls = 0;
  std::int16_t subtype = 0;
  std::int16_t attribute_count = 0;
  std::int16_t reserved1 = 0;
  std::int16_t index_count = 0;
  std::int16_t record_number_attribute = 0;
  std::string file_name;  // at most 13 characters
  std::int16_t type = 0;
  std::int16_t default_subtype = 0;
  std::uint8_t object_type = 0;
  std::uint8_t reserved2 = 0;
  std::uint16_t record_length = 0;
  std::uint16_t extra_length = 0;
  std::array<IndexEntry, schema::kMaxIndexes> indexes{};
  std::array<AttributeEntry, schema::kMaxAttributes> attributes{};
};
ClassRecord decode_class(const std::uint8_t* p);
// False (nothing written) when the file name does not fit its field with
// its NUL.
bool encode_class(std::uint8_t* p, const ClassRecord& c);

// The TypeRecord's plain form.
struct TypeRecord {
  std::int16_t type = 0;
  std::int16_t subtype = 0;
  std::int16_t value = 0;
  std::string name;  // at most 31 characters
  std::string path;  // at most 63 characters
};
TypeRecord decode_type(const std::uint8_t* p);

// An attribute path: four levels of an attribute id and four subscripts.
struct AttributePath {
  std::array<std::int16_t, schema::kPathLevels> ids{};
  std::array<std::array<std::int16_t, schema::kPathSubscripts>, schema::kPathLevels> subscripts{};
};
AttributePath decode_path(const std::uint8_t* p);
void encode_path(std::uint8_t* p, const AttributePath& path);
// A path of the given ids, each level without subscripts (all -1), unused
// levels -1.
AttributePath make_path(std::initializer_list<std::int16_t> ids);

struct RawAttributeRecord {
  std::int16_t cls = 0;
  std::int16_t id = 0;
  std::uint8_t type = 0;
  std::uint8_t dims = 0;
  std::int16_t nested_class = 0;
  std::int16_t offset = 0;
  std::int16_t length = 0;
  std::int16_t dim1 = 0;
  std::int16_t dim2 = 0;
};
RawAttributeRecord decode_raw_attribute(const std::uint8_t* p);
void encode_raw_attribute(std::uint8_t* p, const RawAttributeRecord& r);

struct RawIndexRecord {
  std::int16_t cls = 0;
  std::int16_t id = 0;
  std::uint8_t key_number = 0;
  std::uint8_t segment_count = 0;
  std::uint8_t unique = 0;
  std::array<AttributePath, schema::kMaxSegments> paths{};
  std::array<std::uint32_t, schema::kMaxSegments> segments{};
};
RawIndexRecord decode_raw_index(const std::uint8_t* p);
void encode_raw_index(std::uint8_t* p, const RawIndexRecord& r);

// Fixed text fields. get: the text up to the first NUL or the field's end.
// put: false (the field unchanged) when the text does not fit with its NUL;
// else the text, then NULs to the field's end.
std::string get_field_text(const std::uint8_t* field, std::size_t size);
bool put_field_text(std::uint8_t* field, std::size_t size, std::string_view text);

// Element count of an attribute: the product of its dimensions (1 without).
int attribute_element_count(const AttributeEntry& e);

}  // namespace dblib
