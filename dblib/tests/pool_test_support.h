// Test host for the pool library: a log file in a scratch directory, the
// hooks recorded, the profile chosen, and all library state reset around
// each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dblib/chunk.h"
#include "dblib/host_hooks.h"
#include "dblib/pool_reset.h"
#include "dblib/profile.h"
#include "platform/dos_file.h"
#include "platform/dos_heap.h"
#include "platform/tests/support/scratch_dir.h"

namespace pooltest {

struct ErrorCall {
  int code;
  std::string routine;
  int flag;
  std::string values;
};

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dblib::reset_pool_library();
    dblib::reset_library_settings();
    dblib::set_profile(dblib::Profile::Deltas);
    dos::heap_reset_capacities();
    dblib::HostHooks hooks;
    hooks.ProcessError = [this](int code, const char* routine, int flag, const std::string& values) {
      errors.push_back({code, routine ? routine : "", flag, values});
    };
    hooks.DebugMessage = [this](const std::string& text) { debug.push_back(text); };
    hooks.MsgBox = [this](int type, const std::string& text) { boxes.push_back(std::to_string(type) + ":" + text); };
    dblib::set_host_hooks(hooks);
    ASSERT_EQ(dos::create(scratch.file("test.log"), &log_handle), dos::kOk);
    dblib::library_settings().log_file = log_handle;
    dblib::library_settings().swap_file_name = scratch.file("chunks.tmp");
  }
  void TearDown() override {
    dblib::reset_pool_library();
    dblib::reset_library_settings();
    dblib::set_host_hooks({});
    dblib::set_profile(dblib::Profile::Deltas);
    dos::heap_reset_capacities();
    if (log_handle >= 0) dos::close(log_handle);
  }

  // The log as written so far (raw bytes).
  std::string log_bytes() const { return scratch.read("test.log"); }
  // The log's lines without their CR LF.
  std::vector<std::string> log_lines() const {
    std::vector<std::string> out;
    std::string all = log_bytes();
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t end = all.find("\r\n", start);
      if (end == std::string::npos) {
        out.push_back(all.substr(start));
        break;
      }
      out.push_back(all.substr(start, end - start));
      start = end + 2;
    }
    return out;
  }
  void clear_log() {
    dos::close(log_handle);
    ASSERT_EQ(dos::create(scratch.file("test.log"), &log_handle), dos::kOk);
    dblib::library_settings().log_file = log_handle;
  }
  int errors_with_code(int code) const {
    int n = 0;
    for (const auto& e : errors) n += e.code == code;
    return n;
  }

  testsupport::ScratchDir scratch;
  dos::Handle log_handle = -1;
  std::vector<ErrorCall> errors;
  std::vector<std::string> debug;
  std::vector<std::string> boxes;
};

// A chunk on a heap block of its own, closed (and its block freed) at the end.
struct OwnedChunk {
  explicit OwnedChunk(const char* name, std::uint32_t size);
  ~OwnedChunk();
  OwnedChunk(const OwnedChunk&) = delete;
  OwnedChunk& operator=(const OwnedChunk&) = delete;
  dblib::Chunk* c = nullptr;
  void* block = nullptr;
};

// Sub-chunk map as "id:size:flags" items, e.g. "-1:5:" or "7:3:L".
std::string chunk_map(dblib::Chunk* c);

// A chunk whose sub-chunks are laid out exactly as given: each item is
// {id, units, flags}; ids -1 are free blocks. The units must sum to the
// chunk's total. Used sub-chunks get their signature.
struct Layout {
  std::int32_t id;
  std::uint16_t units;
  std::uint8_t flags = 0;
  std::uint32_t stamp = 0;
};
void lay_out(dblib::Chunk* c, const std::vector<Layout>& items);
// Bytes of a chunk whose total_units is `units`.
inline std::uint32_t chunk_bytes_for_units(std::uint32_t units) { return 138 + (units + 3) * 14; }

}  // namespace pooltest
