// Test host for the pool library: a log file in a scratch directory, the
// hooks recorded, the profile chosen, and all library state reset around
// each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "dblib/base/profile.h"
#include "dblib/pool/chunk.h"
#include "dblib/pool/pool_reset.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_heap.h"
#include "testsupport/host_recorder.h"
#include "testsupport/scratch_dir.h"

namespace pooltest {

using ErrorCall = libtest::ErrorCall;

class PoolTest : public ::testing::Test, protected libtest::HostRecorder {
 protected:
  void SetUp() override {
    dblib::reset_pool_library();
    dblib::reset_library_settings();
    dblib::set_profile(dblib::Profile::Deltas);
    dos::heap_reset_capacities();
    start_recording();
  }
  void TearDown() override {
    dblib::reset_pool_library();
    dblib::reset_library_settings();
    dblib::set_profile(dblib::Profile::Deltas);
    dos::heap_reset_capacities();
    stop_recording();
  }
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
