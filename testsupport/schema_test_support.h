// Test host for the schema layer: each test works in a scratch directory
// of its own (the schema and raw files live in the current directory), with
// the log, the hooks and the library state set up and torn down around it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "dblib/base/profile.h"
#include "dblib/pool/pool_reset.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/startup.h"
#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_heap.h"
#include "platform/recmgr/recmgr.h"
#include "testsupport/host_recorder.h"
#include "testsupport/library_reset.h"
#include "testsupport/sample_schema.h"
#include "testsupport/scratch_dir.h"

namespace schematest {

using ErrorCall = libtest::ErrorCall;

using testsupport::kCacheVariables;

class SchemaTest : public ::testing::Test, protected libtest::HostRecorder {
 protected:
  void SetUp() override {
    old_dir = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path());
    testsupport::reset_database_library();
    start_recording();
    dblib::bt_init();
  }
  void TearDown() override {
    testsupport::stop_database_library();
    stop_recording();
    std::filesystem::current_path(old_dir);
  }

  std::filesystem::path old_dir;
};

// The same host, started on the sample schema.
class SampleSchemaTest : public SchemaTest {
 protected:
  void SetUp() override {
    SchemaTest::SetUp();
    ASSERT_EQ(sampleschema::write_sample_schema(""), 0);
    ASSERT_EQ(dblib::DMStartup(), 1);
    boxes.clear();
    clear_log();
  }
};

}  // namespace schematest
