#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/swap_file.h"
#include "testsupport/pool_test_support.h"

namespace {

using namespace dblib;
using pooltest::OwnedChunk;
using pooltest::PoolTest;

// A long deterministic mix of allocations, lookups, locks, resizes and
// frees on a pool much smaller than its working set: every sub-chunk keeps
// its content through compaction, swap-out and read-back, locked data never
// moves, and the pool's map always adds up. With `full`, the swap file is
// filled once it holds a dozen entries: from then on only the space of data
// read back or freed can take more.
struct StressCase {
  Profile profile;
  bool full;
};
class PoolStressTest : public PoolTest, public ::testing::WithParamInterface<StressCase> {};

TEST_P(PoolStressTest, ContentSurvivesCompactionAndSwapping) {
  set_profile(GetParam().profile);
  const bool full = GetParam().full;
  library_settings().quiet_alloc = 1;
  OwnedChunk oc("Stress", 3000);
  Chunk* c = oc.c;
  struct Expect {
    std::uint32_t size;
    std::uint8_t fill;
    int locks;
    std::uint8_t* pinned;
  };
  std::map<int, Expect> live;
  std::uint32_t x = 2024;
  auto rnd = [&x](std::uint32_t n) {
    x = x * 1103515245u + 12345u;
    return ((x >> 16) & 0x7FFF) % n;
  };
  auto holds = [](const std::uint8_t* p, const Expect& e) {
    for (std::uint32_t i = 0; i < e.size; ++i)
      if (p[i] != e.fill) return false;
    return true;
  };
  int reads = 0;
  bool filled = false;
  for (int step = 0; step < 10000; ++step) {
    int id = static_cast<int>(rnd(24));
    std::uint32_t op = rnd(10);
    auto it = live.find(id);
    if (op < 3) {
      if (it != live.end() && it->second.locks) continue;
      std::uint32_t size = 1 + rnd(300);
      std::uint8_t* p = alloc_chunk_units(c, id, size);
      live.erase(id);
      if (!p) continue;
      std::uint8_t fill = static_cast<std::uint8_t>(rnd(255) + 1);
      std::memset(p, fill, size);
      live[id] = Expect{size, fill, 0, nullptr};
    } else if (op < 6 && it != live.end()) {
      std::uint8_t* p = fetch_chunk(c, id);
      if (!p) continue;  // no room to read it back now
      ++reads;
      ASSERT_TRUE(holds(p, it->second)) << "step " << step << " id " << id;
      if (it->second.pinned) {
        ASSERT_EQ(p, it->second.pinned);
      }
    } else if (op < 8 && it != live.end()) {
      if (it->second.locks < 2 && rnd(2)) {
        std::uint8_t* p = lock_chunk(c, id);
        if (!p) continue;
        ASSERT_TRUE(holds(p, it->second)) << "step " << step;
        if (it->second.pinned) {
          ASSERT_EQ(p, it->second.pinned);
        }
        it->second.pinned = p;
        ++it->second.locks;
      } else if (it->second.locks) {
        unlock_chunk(c, id);
        if (--it->second.locks == 0) it->second.pinned = nullptr;
      }
    } else if (op == 8 && it != live.end()) {
      std::uint32_t size = 1 + rnd(300);
      std::uint8_t* p = resize_sub_chunk(c, id, size);
      if (!p) continue;  // kept as it was
      Expect& e = it->second;
      std::uint32_t keep = std::min(e.size, size);
      for (std::uint32_t i = 0; i < keep; ++i) ASSERT_EQ(p[i], e.fill) << "step " << step;
      std::memset(p, e.fill, size);
      e.size = size;
      if (e.locks) e.pinned = p;
      ASSERT_EQ(chunk_lock_count(c, id), e.locks);
    } else if (op == 9 && it != live.end()) {
      free_chunk(c, id);
      live.erase(it);
    }
    if (full && !filled && swap_entry_count() >= 12) {
      mark_swap_space(0, 1048576 - 1, true);
      filled = true;
    }
    if (step % 50 == 0) {
      clear_log();  // read-backs without room log their refusals
      check_chunks(c);
      ASSERT_TRUE(log_lines().empty()) << "step " << step << ": " << log_lines()[0];
    }
  }
  EXPECT_EQ(filled, full);
  EXPECT_GT(chunk_swap_outs(c), 20);
  EXPECT_GT(chunk_swap_ins(c), 20);
  EXPECT_GT(reads, 1000);
  // Everything still there reads back whole.
  for (auto& [id, e] : live) {
    while (e.locks) {
      unlock_chunk(c, id);
      --e.locks;
    }
  }
  // Each is freed after its check, so that the next finds room even when
  // the swap file takes nothing more.
  for (auto& [id, e] : live) {
    std::uint8_t* p = fetch_chunk(c, id);
    ASSERT_NE(p, nullptr) << id;
    ASSERT_TRUE(holds(p, e)) << id;
    if (full) free_chunk(c, id);
  }
  free_all_sub_chunks(c);
  EXPECT_EQ(swap_entry_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, PoolStressTest,
    ::testing::Values(StressCase{Profile::Deltas, false}, StressCase{Profile::MemberImport, false},
                      StressCase{Profile::Deltas, true}, StressCase{Profile::MemberImport, true}),
    [](const auto& param_info) {
      return std::string(param_info.param.profile == Profile::Deltas ? "Deltas" : "MemberImport") +
             (param_info.param.full ? "SwapFull" : "");
    });

}  // namespace
