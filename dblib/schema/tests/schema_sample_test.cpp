/*
 * Checks the in-memory sample classes before any raw file is written from them. The fixture holds
 * one set of classes, and the layout tests query it by byte offset, not by attribute id, because
 * fields are expected at fixed places in a record. One test proves that no byte belongs to two
 * attributes, two more that given offsets hold elements of a given type. The last turns the same
 * classes into raw bytes and checks record sizes and order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dblib/schema/schema_layout.h"
#include "testsupport/sample_schema.h"

namespace sampleschema {
namespace {

using dblib::RawAttributeRecord;

// The attribute of the class whose element at the offset has the type.
bool element_at(const SampleClass& c, int offset, int type) {
  // Accepts any element of an array, not just its start. With offset 346, dims 1, dim1 12 and
  // length 48, an element is 48 / 12 = 4 bytes wide, so 350 matches and 351 does not.
  for (const RawAttributeRecord& a : c.attributes) {
    // The element count is a divisor below, so an attribute with dims above 0 needs nonzero
    // dimensions.
    int n = a.dims == 0 ? 1 : a.dims == 1 ? a.dim1 : a.dim1 * a.dim2;
    int width = a.length / n;
    if (a.type == type && offset >= a.offset && offset < a.offset + a.length &&
        (offset - a.offset) % width == 0)
      return true;
  }
  return false;
}

// A character attribute that starts at the offset.
bool text_at(const SampleClass& c, int offset) {
  // The offset must be the attribute's first byte, and a length of 1 is refused, so a
  // single-character flag does not pass as text.
  for (const RawAttributeRecord& a : c.attributes)
    if (a.type == dblib::schema::kAttrChar && a.offset == offset && a.length > 1) return true;
  return false;
}

class SchemaSampleTest : public ::testing::Test {
 protected:
  // The result is a reference and cannot stand for absence, so n has to be one of the sample's
  // classes.
  const SampleClass& cls(int n) {
    const SampleClass* c = find_sample_class(all, n);
    EXPECT_NE(c, nullptr) << n;
    return *c;
  }
  std::vector<SampleClass> all = sample_classes();
};

TEST_F(SchemaSampleTest, HoldsTheClassesLaterLayersNeed) {
  for (int n : {3070, 3080, 3090, 3110, 3112, 3115, 3130, 3100, 3105, 5100, 5150, 5200, 1400})
    ASSERT_NE(find_sample_class(all, n), nullptr) << n;
}

TEST_F(SchemaSampleTest, AttributesLieInsideTheirRecordsWithoutOverlap) {
  for (const SampleClass& c : all) {
    // One slot per record byte, holding the id of the attribute that claimed it. 0 means
    // unclaimed, so attribute ids must not be 0.
    std::vector<int> owner(c.record.record_length, 0);
    for (const RawAttributeRecord& a : c.attributes) {
      // Stops the test before the loop below could index past the end of owner.
      ASSERT_LE(a.offset + a.length, c.record.record_length) << c.record.cls << " " << a.id;
      for (int b = a.offset; b < a.offset + a.length; ++b) {
        EXPECT_EQ(owner[b], 0) << c.record.cls << " byte " << b << " in " << owner[b] << " and " << a.id;
        owner[b] = a.id;
      }
    }
    for (const auto& x : c.indexes) {
      EXPECT_GE(x.segment_count, 1);
      EXPECT_LE(x.segment_count, 10);
    }
  }
}

TEST_F(SchemaSampleTest, DerivedStatisticsFieldsHaveTheirTypes) {
  const int f = dblib::schema::kAttrFloat, s = dblib::schema::kAttrInteger;
  for (int off : {106, 110, 118, 122, 126, 130, 134, 138}) EXPECT_TRUE(element_at(cls(3070), off, f)) << off;
  // Twelve floats, 4 bytes apart, from 346 to 390.
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(element_at(cls(3070), 346 + 4 * i, f)) << i;
  for (int off : {106, 110, 118, 122, 126, 130, 138, 142, 146, 172, 176, 192,
                  196, 200, 208, 212, 216, 236, 250, 254, 266, 270, 274, 278})
    EXPECT_TRUE(element_at(cls(3080), off, f)) << off;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(element_at(cls(3080), 282 + 4 * i, f)) << i;
  for (int off : {152, 154, 156, 158, 160, 162, 180, 182, 186, 188, 190})
    EXPECT_TRUE(element_at(cls(3080), off, s)) << off;
  EXPECT_TRUE(element_at(cls(3080), 73, dblib::schema::kAttrChar));
}

TEST_F(SchemaSampleTest, ProgressDescriptionFieldsHaveTheirTypes) {
  const int s = dblib::schema::kAttrInteger;
  EXPECT_TRUE(element_at(cls(3070), 0, s));
  EXPECT_TRUE(text_at(cls(3070), 4));
  EXPECT_TRUE(text_at(cls(3070), 12));
  EXPECT_TRUE(text_at(cls(3080), 0));
  EXPECT_TRUE(text_at(cls(3080), 8));
  for (int n : {3090, 3110}) {
    EXPECT_TRUE(element_at(cls(n), 0, s)) << n;
    EXPECT_TRUE(text_at(cls(n), 2)) << n;
  }
  for (int n : {3100, 3130}) {
    EXPECT_TRUE(text_at(cls(n), 0)) << n;
    EXPECT_TRUE(text_at(cls(n), 10)) << n;
  }
  EXPECT_TRUE(text_at(cls(3105), 0));
  EXPECT_TRUE(element_at(cls(3105), 10, s));
  EXPECT_TRUE(element_at(cls(3115), 0, s));
  EXPECT_TRUE(element_at(cls(3115), 2, s));
  EXPECT_TRUE(text_at(cls(3115), 4));
}

TEST_F(SchemaSampleTest, RawFilesHaveWholeRecords) {
  std::size_t attributes = 0, indexes = 0;
  for (const SampleClass& c : all) {
    attributes += c.attributes.size();
    indexes += c.indexes.size();
  }
  // An exact multiple of 1996 leaves no room for a file header or padding between records.
  EXPECT_EQ(class_raw_bytes(all).size(), all.size() * 1996);
  EXPECT_EQ(attribute_raw_bytes(all).size(), attributes * 20);
  EXPECT_EQ(index_raw_bytes(all, true).size(), indexes * 464);
  // Interleaved: the same records in another order.
  std::string grouped = attribute_raw_bytes(all), turns = attribute_raw_bytes(all, true);
  EXPECT_NE(grouped, turns);
  std::vector<std::string> a, b;
  // Cuts both strings at the same 20-byte steps, so each piece is one whole attribute record.
  for (std::size_t i = 0; i < grouped.size(); i += 20) {
    a.push_back(grouped.substr(i, 20));
    b.push_back(turns.substr(i, 20));
  }
  // Sorting takes the order away but keeps duplicates, so equality means the same records, each
  // the same number of times.
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace sampleschema
