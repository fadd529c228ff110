// Damaged raw schema files: whatever their records hold, the build from
// them ends (built or refused), and the schema it leaves can be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "dblib/schema/schema_records.h"
#include "testsupport/sample_schema.h"
#include "testsupport/schema_test_support.h"

namespace dblib {
namespace {

using schematest::SchemaTest;

class RawSchemaDamageTest : public SchemaTest {
 protected:
  // The sample classes the started schema holds, each read whole with its
  // attributes.
  std::set<std::int16_t> readable_classes() {
    std::set<std::int16_t> out;
    for (const auto& c : sampleschema::sample_classes()) {
      std::uint8_t* rec = DMGetClass(c.record.cls);
      if (!rec) continue;
      const ClassRecord r = decode_class(rec);
      DMReleaseClass(c.record.cls);
      EXPECT_EQ(r.cls, c.record.cls);
      for (int a = -1; a < 100; a += 7) {
        DMClassAttribute(c.record.cls, static_cast<std::int16_t>(a));
        DMReleaseAttribute(c.record.cls, static_cast<std::int16_t>(a));
      }
      out.insert(c.record.cls);
    }
    return out;
  }

  // Starts from the given raw files. The start builds the schema or refuses
  // it: refused, it reports error 112 and leaves no schema file; built, the
  // schema file it wrote opens again without the raw files and its classes
  // read (the same classes as at the build when the files were sound).
  // Returns whether it built.
  bool start_from(const std::string& classes, const std::string& attributes, const std::string& indexes,
                  int damaged = 1) {
    damaged_ = damaged;
    scratch.write("_Class.raw", classes);
    scratch.write("_Attribu.raw", attributes);
    scratch.write("_Index.raw", indexes);
    std::filesystem::remove(scratch.file("_Schema.btr"));
    errors.clear();
    const int started = DMStartup();
    EXPECT_TRUE(started == 0 || started == 1) << started;
    if (started != 1) {
      EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const auto& e) { return e.code == 112; }));
      EXPECT_FALSE(scratch.exists("_Schema.btr")) << "a refused build left a schema file";
      return false;
    }
    const std::set<std::int16_t> built = readable_classes();
    DMShutdown();
    for (const char* raw : {"_Class.raw", "_Attribu.raw", "_Index.raw"})
      std::filesystem::remove(scratch.file(raw));
    EXPECT_EQ(DMStartup(), 1) << "the schema file it built does not open";
    const std::set<std::int16_t> reopened = readable_classes();
    EXPECT_FALSE(reopened.empty());
    if (damaged_ == 0) {
      EXPECT_EQ(reopened, built);
    }
    DMShutdown();
    return true;
  }

 private:
  int damaged_ = 0;
};

TEST_F(RawSchemaDamageTest, RandomBytesInEachRawFile) {
  const auto all = sampleschema::sample_classes();
  const std::string classes = sampleschema::class_raw_bytes(all);
  const std::string attributes = sampleschema::attribute_raw_bytes(all);
  const std::string indexes = sampleschema::index_raw_bytes(all);
  ASSERT_TRUE(start_from(classes, attributes, indexes, 0));
  std::mt19937 rng(1221);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 30; ++round) {
    std::string f[3] = {classes, attributes, indexes};
    std::string& victim = f[round % 3];
    std::uniform_int_distribution<std::size_t> where(0, victim.size() - 1);
    for (int k = 0; k < 1 + round % 7; ++k) victim[where(rng)] = static_cast<char>(byte(rng));
    SCOPED_TRACE("round " + std::to_string(round));
    start_from(f[0], f[1], f[2]);
  }
}

TEST_F(RawSchemaDamageTest, WordsOfEdgeValuesInTheFirstRecords) {
  const auto all = sampleschema::sample_classes();
  const std::string classes = sampleschema::class_raw_bytes(all);
  const std::string attributes = sampleschema::attribute_raw_bytes(all);
  const std::string indexes = sampleschema::index_raw_bytes(all);
  for (int file = 1; file < 3; ++file) {
    const std::string& base = file == 1 ? attributes : indexes;
    const std::size_t record = file == 1 ? schema::kRawAttributeSize : schema::kRawIndexSize;
    for (std::size_t at = 0; at + 2 <= record; at += at < 24 ? 2 : 38) {
      for (int v : {-1, 0, 11, 32767}) {
        std::string f = base;
        le::put_i16(reinterpret_cast<std::uint8_t*>(f.data()) + at, static_cast<std::int16_t>(v));
        SCOPED_TRACE("file " + std::to_string(file) + " offset " + std::to_string(at) + " value " +
                     std::to_string(v));
        start_from(classes, file == 1 ? f : attributes, file == 2 ? f : indexes);
      }
    }
  }
}

}  // namespace
}  // namespace dblib
