// Test host for the object layer: the sample schema started in a scratch
// directory, the host's record buffer supplied, and the object layer's
// state reset around each test.
#pragma once

#include <array>
#include <cstring>
#include <string>

#include "dblib/objects/object_instance.h"
#include "dblib/objects/object_table.h"
#include "platform/dos/le_bytes.h"
#include "testsupport/schema_test_support.h"

namespace objtest {

class ObjectsTest : public schematest::SampleSchemaTest {
 protected:
  void SetUp() override {
    schematest::SampleSchemaTest::SetUp();
    // The object layer's part of the library's start-up.
    dblib::install_object_seams();
    dblib::library_settings().dmTempBuffer = temp.data();
    dblib::reset_object_table();
  }

  // The record of a locked object, written through a callback.
  template <typename Fill>
  void fill(dblib::ObjectNumber n, Fill f) {
    std::uint8_t* p = dblib::DMObjectData(n);
    ASSERT_NE(p, nullptr);
    f(p);
    dblib::DMUnlockObject(n);
  }
  std::string text_at(dblib::ObjectNumber n, int offset, int length) {
    std::uint8_t* p = dblib::DMObjectData(n);
    if (!p) return "<none>";
    std::string s(reinterpret_cast<char*>(p + offset), static_cast<std::size_t>(length));
    dblib::DMUnlockObject(n);
    return s.substr(0, s.find('\0'));
  }
  int i16_at(dblib::ObjectNumber n, int offset) {
    std::uint8_t* p = dblib::DMObjectData(n);
    if (!p) return -99999;
    int v = le::get_i16(p + offset);
    dblib::DMUnlockObject(n);
    return v;
  }

  std::array<std::uint8_t, 2048> temp{};
};

}  // namespace objtest
