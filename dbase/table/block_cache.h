// A cache of fixed-size blocks of several files, most recently used first.
//
// Each file is a client with a read callback (fills a block) and a
// write-back callback (stores a changed block), both given the client's
// owner. A data address stays valid only until the next read or write
// request on the same cache, since any request may reuse the block.
#pragma once

#include <cstdint>

#include "dbase/table/owned.h"

namespace dbase {

using XCacheCallback = void (*)(void* owner, std::uint8_t* data, std::int32_t block);

struct XCache;

struct XCacheClient {
  XCache* cache = nullptr;
  XCacheClient* next = nullptr;  // next client of the same cache
  void* owner = nullptr;
  XCacheCallback read = nullptr;
  XCacheCallback write_back = nullptr;
  bool changed = false;  // set by flush and release and when a block is taken away
};

struct XCacheBlock {
  XCacheBlock* next = nullptr;
  XCacheClient* client = nullptr;  // nullptr when the block is free
  std::int32_t number = 0;
  bool dirty = false;
  std::uint8_t* data = nullptr;  // block-size bytes
};

struct XCache {
  std::uint16_t max_blocks = 0;
  std::uint16_t allocated = 0;
  std::uint16_t min_blocks = 0;
  XCacheBlock* blocks = nullptr;  // most recently used first
  std::uint16_t block_size = 0;
  XCacheClient* clients = nullptr;
};

// The maximum block count is total / block_size, at least min_blocks; a
// cache whose maximum is 0 still holds one block.
XCache* x_cache_new(std::uint16_t block_size, std::uint32_t total, std::uint16_t min_blocks);
XCacheClient* x_cache_open(XCache* cache, void* owner, XCacheCallback read, XCacheCallback write_back);
// The block's data for reading / for changing (marks it dirty). When the read
// callback raises, the block is left free, holding nothing.
const std::uint8_t* x_cache_read(XCacheClient* client, std::int32_t block);
std::uint8_t* x_cache_write(XCacheClient* client, std::int32_t block);
// Writes back the client's dirty blocks and sets its changed flag.
void x_cache_flush(XCacheClient* client);
// Flushes and then detaches the client's blocks (they stay for reuse).
void x_cache_release(XCacheClient* client);
// Releases the client, unlinks it and frees it.
void x_cache_close(XCacheClient* client);
// Closes every client and frees the blocks and the cache.
void x_cache_free(XCache* cache);
// A cache owned by a scope, freed with x_cache_free.
using XCacheOwner = XOwned<XCache*, x_cache_free>;
// Returns the changed flag and clears it.
bool x_cache_changed(XCacheClient* client);

}  // namespace dbase
