// Test host for the schema layer: each test works in a scratch directory
// of its own (the schema and raw files live in the current directory), with
// the log, the hooks and the library state set up and torn down around it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dblib/bt_file.h"
#include "dblib/host_hooks.h"
#include "dblib/pool_reset.h"
#include "dblib/profile.h"
#include "dblib/schema_cache.h"
#include "dblib/startup.h"
#include "platform/dos_clock.h"
#include "platform/dos_file.h"
#include "platform/dos_heap.h"
#include "platform/recmgr.h"
#include "platform/tests/support/scratch_dir.h"
#include "dblib/tests/support/sample_schema.h"

namespace schematest {

// One recorded ProcessError call. The routine name is copied into a string, so it stays valid
// after the call returns.
struct ErrorCall {
  int code;
  std::string routine;
  int flag;
  std::string values;
};

// Emptied before and after each test. A cache variable that a test sets but this list lacks would
// leak into the next test.
inline const char* const kCacheVariables[] = {"VKCH", "VKCT", "VKCC", "VKCI", "VKCA",
                                              "VKCS", "VKCL", "VKCG", "VKCM"};

class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the move to the scratch directory, because TearDown has to return here.
    old_dir = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path());
    for (const char* v : kCacheVariables) dos::set_env(v, "");
    recmgr::set_present(true);
    dblib::reset_pool_library();
    // Has to come before the log handle and swap file name are set below, or it would wipe them.
    dblib::reset_library_settings();
    dblib::set_profile(dblib::Profile::Deltas);
    dblib::schema_state() = {};
    dblib::schema_seams() = {};
    dos::heap_reset_capacities();
    dblib::HostHooks hooks;
    hooks.ProcessError = [this](int code, const char* routine, int flag, const std::string& values) {
      // A null routine is recorded as empty text, since a std::string cannot be built from a null
      // pointer.
      errors.push_back({code, routine ? routine : "", flag, values});
    };
    hooks.DebugMessage = [this](const std::string& text) { debug.push_back(text); };
    hooks.MsgBox = [this](int type, const std::string& text) { boxes.push_back(std::to_string(type) + ":" + text); };
    dblib::set_host_hooks(hooks);
    ASSERT_EQ(dos::create(scratch.file("test.log"), &log_handle), dos::kOk);
    dblib::library_settings().log_file = log_handle;
    dblib::library_settings().swap_file_name = scratch.file("chunks.tmp");
    dblib::bt_init();
  }
  void TearDown() override {
    // Shutdown needs the live state, so it runs before that state is overwritten. After a failed
    // start there is nothing to shut down, and bt_close_all deals with files still open.
    if (dblib::schema_state().started) dblib::DMShutdown();
    dblib::bt_close_all();
    dblib::schema_state() = {};
    dblib::schema_seams() = {};
    dblib::reset_pool_library();
    dblib::reset_library_settings();
    dblib::set_host_hooks({});
    dblib::set_profile(dblib::Profile::Deltas);
    dos::heap_reset_capacities();
    for (const char* v : kCacheVariables) dos::set_env(v, "");
    // Closed only after the shutdown, which writes to the log.
    if (log_handle >= 0) dos::close(log_handle);
    std::filesystem::current_path(old_dir);
  }

  std::vector<std::string> log_lines() const {
    std::vector<std::string> out;
    std::string all = scratch.read("test.log");
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t end = all.find("\r\n", start);
      // A last line without CR LF still counts: "a\r\nb" gives "a" and "b", and start then lies
      // past the end, which stops the loop.
      if (end == std::string::npos) end = all.size();
      out.push_back(all.substr(start, end - start));
      start = end + 2;
    }
    return out;
  }
  void clear_log() {
    dos::close(log_handle);
    ASSERT_EQ(dos::create(scratch.file("test.log"), &log_handle), dos::kOk);
    // The file was created anew and its handle may differ, so the library must be given the new
    // one.
    dblib::library_settings().log_file = log_handle;
  }
  int errors_with_code(int code) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& e : errors) n += e.code == code;
    return n;
  }

  testsupport::ScratchDir scratch;
  std::filesystem::path old_dir;
  dos::Handle log_handle = -1;
  std::vector<ErrorCall> errors;
  std::vector<std::string> debug;
  std::vector<std::string> boxes;
};

// The same host, started on the sample schema.
class SampleSchemaTest : public SchemaTest {
 protected:
  void SetUp() override {
    SchemaTest::SetUp();
    ASSERT_EQ(sampleschema::write_sample_schema(""), 0);
    ASSERT_EQ(dblib::DMStartup(), 1);
    // Drops the boxes and log lines of the start, so a test sees only what it causes itself. The
    // errors list is not cleared.
    boxes.clear();
    clear_log();
  }
};

}  // namespace schematest
