#include "dbase/table/tagged_heap.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>

#include "dbase/table/exceptions.h"

namespace dbase {

namespace {

struct FreeStorage {
  void operator()(void* p) const noexcept { std::free(p); }
};

struct BlockInfo {
  std::int16_t tag;
  std::size_t size;
};

// Live blocks by address. A second release finds its block missing here, so
// it is detected without reading released storage.
std::unordered_map<void*, BlockInfo>& live_blocks() {
  static auto* blocks = new std::unordered_map<void*, BlockInfo>();
  return *blocks;
}

std::map<std::int16_t, XTagStats>& tag_stats() {
  static auto* stats = new std::map<std::int16_t, XTagStats>();
  return *stats;
}

}  // namespace

void* x_alloc(std::size_t size, std::int16_t tag) {
  if (size > kXAllocMax) x_raise_code(kXNoMemory);
  std::unique_ptr<void, FreeStorage> p(std::malloc(size ? size : 1));
  if (!p) x_raise_code(kXNoMemory);
  // The books may need memory of their own; running out there is running
  // out of memory too, and the block goes back.
  try {
    XTagStats& s = tag_stats()[tag];
    live_blocks().emplace(p.get(), BlockInfo{tag, size});
    s.blocks += 1;
    s.bytes += static_cast<std::int64_t>(size);
  } catch (const std::bad_alloc&) {
    x_raise_code(kXNoMemory);
  }
  return p.release();
}

void* x_calloc(std::size_t count, std::size_t size, std::int16_t tag) {
  // The product had to fit the 16-bit size of the original heap.
  if (count == 0 || size > 0xFFFF || count > 0xFFFF || count * size > 0xFFFF) x_raise_code(kXNoMemory);
  void* p = x_alloc(count * size, tag);
  std::memset(p, 0, count * size);
  return p;
}

void x_free(void* block) {
  if (!block) return;
  auto it = live_blocks().find(block);
  if (it == live_blocks().end()) x_assert_fail(kXAssert, "xfree", 59);
  XTagStats& s = tag_stats()[it->second.tag];
  s.blocks -= 1;
  s.bytes -= static_cast<std::int64_t>(it->second.size);
  live_blocks().erase(it);
  std::free(block);
}

XTagStats x_tag_stats(std::int16_t tag) {
  auto it = tag_stats().find(tag);
  return it == tag_stats().end() ? XTagStats{} : it->second;
}

}  // namespace dbase
