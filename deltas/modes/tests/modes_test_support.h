// Test host for deltas' command-line modes: the database library started on
// the sample schema in a scratch directory of the test's own (through the
// object layer's test host), with helpers for configuration records of
// class 5100 and for the console text a mode prints.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dblib/objects/class_files.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/search.h"
#include "platform/dos/le_bytes.h"
#include "platform/recmgr/recmgr.h"
#include "testsupport/objects_test_support.h"
#include "testsupport/sample_schema.h"

namespace modestest {

constexpr std::int16_t kConfigClass = 5100;
constexpr std::size_t kConfigHeader = 44;
constexpr std::size_t kConfigRecordLength = 664;
constexpr std::size_t kConfigPayload = 620;

class ModesTest : public objtest::ObjectsTest {
 protected:
  // Starts the library again on another schema (the raw files of these
  // classes; the schema file and the class files of before are removed).
  void restart_on(const std::vector<sampleschema::SampleClass>& all) {
    dblib::DMShutdown();
    dblib::reset_object_layer();
    for (const char* f : {"_Schema.btr", "config.btr"}) recmgr::remove_file(f);
    scratch.write("_Class.raw", sampleschema::class_raw_bytes(all));
    scratch.write("_Attribu.raw", sampleschema::attribute_raw_bytes(all));
    scratch.write("_Index.raw", sampleschema::index_raw_bytes(all));
    ASSERT_EQ(dblib::DMStartup(), 1);
    dblib::reset_object_table();
    errors.clear();
  }

  // Stores a class-5100 record with the given key and payload (at most 620
  // bytes; the rest of the record zero), as the product would.
  void store_config(std::int16_t kind, const std::vector<std::uint8_t>& payload) {
    dblib::ObjectNumber n = dblib::DMCreateObject(kConfigClass);
    ASSERT_NE(n, dblib::kNoObject);
    std::uint8_t* rec = dblib::DMObjectData(n);
    ASSERT_NE(rec, nullptr);
    std::memset(rec, ' ', 9);
    rec[9] = 0;
    le::put_i16(rec + 10, kind);
    std::memset(rec + 12, 0, 30);
    le::put_i16(rec + 42, 0);
    std::memcpy(rec + kConfigHeader, payload.data(), std::min(payload.size(), kConfigPayload));
    dblib::DMUnlockObject(n);
    ASSERT_EQ(dblib::DMWrite(n), n);
    dblib::DMRelease(n);
    // The first record creates the class file (reported as 100); a mode's
    // own reports are what the tests look at.
    errors.clear();
  }

  // The whole stored record of that kind (empty name, part 0), found by its
  // key; empty when there is none.
  std::vector<std::uint8_t> stored_config(std::int16_t kind) {
    dblib::ObjectNumber n = dblib::DMFind(kConfigClass, kConfigClass, {"         ", int{kind}, "", 0});
    if (n == dblib::kNoObject) return {};
    std::vector<std::uint8_t> out;
    if (std::uint8_t* rec = dblib::DMObjectData(n)) {
      out.assign(rec, rec + kConfigRecordLength);
      dblib::DMUnlockObject(n);
    }
    dblib::DMRelease(n);
    return out;
  }

  // How many class-5100 records the file holds.
  int config_count() {
    int count = 0;
    dblib::ObjectNumber n = dblib::DMFirst(kConfigClass, kConfigClass);
    while (n != dblib::kNoObject) {
      ++count;
      dblib::ObjectNumber next = dblib::DMNext(n, kConfigClass, kConfigClass);
      dblib::DMRelease(n);
      n = next;
    }
    return count;
  }

  // Runs a mode on a command line and keeps what it printed.
  template <typename Mode>
  int run(Mode mode, std::vector<const char*> args) {
    testing::internal::CaptureStdout();
    int result = mode(static_cast<int>(args.size()), args.data());
    console = testing::internal::GetCapturedStdout();
    return result;
  }

  std::string console;
};

// A payload whose every byte differs from its neighbours, so that a byte
// written in the wrong place shows.
inline std::vector<std::uint8_t> pattern_payload(std::size_t size = kConfigPayload) {
  std::vector<std::uint8_t> p(size);
  for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>('!' + i % 90);
  return p;
}

}  // namespace modestest
