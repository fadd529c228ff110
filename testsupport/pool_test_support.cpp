/*
 * Lays sub-chunk headers over a chunk that init_chunk has already prepared and walks them back
 * into one string, so that a test can compare the whole map at once.
 */
#include "testsupport/pool_test_support.h"

#include <cstring>

#include "dblib/pool/chunk_memory.h"

namespace pooltest {

using namespace dblib;

OwnedChunk::OwnedChunk(const char* name, std::uint32_t size) {
  block = std::malloc(size);
  std::memset(block, 0xCD, size);
  c = init_chunk(name, block, size);
}

OwnedChunk::~OwnedChunk() { std::free(block); }

std::string chunk_map(Chunk* c) {
  std::string out;
  for (std::uint8_t* h = first_sub_chunk(c); h; h = next_sub_chunk(c, h)) {
    if (!out.empty()) out += ' ';
    out += std::to_string(sc_id(h)) + ":" + std::to_string(sc_size(h)) + ":";
    std::uint8_t f = sc_flags(h);
    if (f & layout::kScLocked) out += 'L';
    if (f & layout::kScSwapped) out += 'S';
    if (f & layout::kScLast) out += 'E';
    if (f & layout::kScResident) out += 'Z';
  }
  return out;
}

void lay_out(Chunk* c, const std::vector<Layout>& items) {
  std::uint8_t* h = first_sub_chunk(c);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Layout& it = items[i];
    std::memset(h, 0, layout::kSubHeaderSize);
    set_sc_id(h, it.id);
    set_sc_size(h, it.units);
    std::uint8_t f = it.flags;
    // The last item gets kScLast by its position, so callers need not pass it.
    if (i + 1 == items.size()) f |= layout::kScLast;
    set_sc_flags(h, f);
    set_sc_stamp(h, it.stamp);
    set_sc_lock_count(h, (f & layout::kScLocked) ? 1 : 0);
    // The signature takes the last unit: with 3 units it starts at h + 2 * kUnit. Free, swapped
    // and one-unit items get none.
    if (it.id != -1 && it.units > 1 && !(f & layout::kScSwapped))
      std::memcpy(h + (it.units - 1) * layout::kUnit, layout::kSignature, layout::kUnit);
    h += it.units * layout::kUnit;
  }
}

}  // namespace pooltest
