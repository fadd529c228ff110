// The library's heap: every block carries a tag naming its owner, and the
// counters of each tag follow allocation and release. Releasing a block
// twice raises kXAssert ("xfree", line 59).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "dbase/table/owned.h"

namespace dbase {

// Tags in use.
enum : std::int16_t {
  kTagFieldText = 0,   // the text of a character field value
  kTagTable = 2,       // tables, header images, saved keys, memo files
  kTagSeparator = 3,   // separator entries of an order page split
  kTagExpression = 8,  // strings of the expression engine
  kTagCache = 21,      // caches, cache clients, cache blocks
};

// Largest block: size and tag together must fit 16 bits.
inline constexpr std::size_t kXAllocMax = 65533;

// A block of `size` bytes; out of memory or a size above kXAllocMax raises
// kXNoMemory.
void* x_alloc(std::size_t size, std::int16_t tag);
// A zero-filled block of count x size bytes; a product beyond 16 bits raises
// kXNoMemory.
void* x_calloc(std::size_t count, std::size_t size, std::int16_t tag);
// Releases a block; nullptr is ignored. A block that is not live raises.
void x_free(void* block);

struct XTagStats {
  int blocks = 0;          // live blocks
  std::int64_t bytes = 0;  // bytes of the live blocks
};
XTagStats x_tag_stats(std::int16_t tag);

// A tagged block owned by a scope, released with x_free.
template <class T = void>
using XBlockOwner = XOwned<T*, x_free>;

// An object in a zero-filled tagged block; x_delete destroys and releases it.
template <class T, class... Args>
T* x_new(std::int16_t tag, Args&&... args) {
  XBlockOwner<> block(x_calloc(1, sizeof(T), tag));
  T* object = new (block.get()) T(std::forward<Args>(args)...);
  block.release();
  return object;
}
template <class T>
void x_delete(T* object) {
  if (!object) return;
  object->~T();
  x_free(object);
}

// An object of x_new owned by a scope, released with x_delete.
template <class T>
using XObjectOwner = XOwned<T*, x_delete<T>>;

}  // namespace dbase
