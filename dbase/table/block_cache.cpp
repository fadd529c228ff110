/*
 * Lets several clients share one pool of blocks, kept in a single list ordered by recent use. Each
 * request goes through find_block, which returns a held block or fills one through the client's
 * read callback, first storing a dirty block it displaces. Changes therefore reach a client's
 * storage late: on reuse, flush, release or close.
 */
#include "dbase/table/block_cache.h"

#include "dbase/table/tagged_heap.h"

namespace dbase {

XCache* x_cache_new(std::uint16_t block_size, std::uint32_t total, std::uint16_t min_blocks) {
  XCache* c = x_new<XCache>(kTagCache);
  // With 10,000 bytes and 512-byte blocks the maximum is 19. A block size of 0 skips the division,
  // and the result is capped to fit 16 bits.
  std::uint32_t max = block_size ? total / block_size : 0;
  if (max < min_blocks) max = min_blocks;
  c->max_blocks = static_cast<std::uint16_t>(max > 0xFFFF ? 0xFFFF : max);
  c->min_blocks = min_blocks;
  c->block_size = block_size;
  return c;
}

XCacheClient* x_cache_open(XCache* cache, void* owner, XCacheCallback read, XCacheCallback write_back) {
  XCacheClient* cl = x_new<XCacheClient>(kTagCache);
  cl->cache = cache;
  cl->owner = owner;
  cl->read = read;
  cl->write_back = write_back;
  cl->next = cache->clients;
  cache->clients = cl;
  return cl;
}

namespace {

XCacheBlock* new_block(XCache* c) {
  XObjectOwner<XCacheBlock> b(x_new<XCacheBlock>(kTagCache));
  b->data = static_cast<std::uint8_t*>(x_alloc(c->block_size, kTagCache));
  return b.release();
}

XCacheBlock* find_block(XCacheClient* cl, std::int32_t number) {
  XCache* c = cl->cache;
  XCacheBlock* prev = nullptr;
  for (XCacheBlock* b = c->blocks; b; prev = b, b = b->next) {
    if (b->client == cl && b->number == number) {
      // A hit moves to the front: A, B, C becomes C, A, B when C is requested. The head is already
      // in place.
      if (prev) {
        prev->next = b->next;
        b->next = c->blocks;
        c->blocks = b;
      }
      return b;
    }
  }
  XCacheBlock* b;
  // Free blocks get no preference: below the maximum a new one is allocated, and at it the last in
  // the list goes, even if a free one is nearer the front.
  if (c->blocks && c->allocated >= c->max_blocks) {
    // Reuse the least recently used block, the last of the list.
    XCacheBlock* before = nullptr;
    b = c->blocks;
    while (b->next) {
      before = b;
      b = b->next;
    }
    if (b->client) {
      // When the write-back raises, the block stays as it was: dirty and
      // still its client's, so nothing is lost.
      if (b->dirty) b->client->write_back(b->client->owner, b->data, b->number);
      b->client->changed = true;
    }
    if (before) {
      before->next = nullptr;
      b->next = c->blocks;
      c->blocks = b;
    }
  } else {
    b = new_block(c);
    b->next = c->blocks;
    c->blocks = b;
    c->allocated += 1;
  }
  // The block is the client's once its data is read: when the read raises,
  // it holds nothing it could claim and stays free.
  b->client = nullptr;
  b->number = number;
  b->dirty = false;
  cl->read(cl->owner, b->data, number);
  b->client = cl;
  return b;
}

void write_back_dirty(XCacheClient* cl) {
  cl->changed = true;
  for (XCacheBlock* b = cl->cache->blocks; b; b = b->next) {
    if (b->client == cl && b->dirty) {
      cl->write_back(cl->owner, b->data, b->number);
      // Cleared only after the callback returns, so a block whose write raises stays dirty for a
      // later flush.
      b->dirty = false;
    }
  }
}

}  // namespace

const std::uint8_t* x_cache_read(XCacheClient* client, std::int32_t block) {
  return find_block(client, block)->data;
}

std::uint8_t* x_cache_write(XCacheClient* client, std::int32_t block) {
  XCacheBlock* b = find_block(client, block);
  b->dirty = true;
  return b->data;
}

void x_cache_flush(XCacheClient* client) { write_back_dirty(client); }

void x_cache_release(XCacheClient* client) {
  write_back_dirty(client);
  for (XCacheBlock* b = client->cache->blocks; b; b = b->next)
    if (b->client == client) b->client = nullptr;
}

void x_cache_close(XCacheClient* client) {
  // Must come before the client is deleted, or its blocks would keep a pointer to freed memory.
  x_cache_release(client);
  XCacheClient** link = &client->cache->clients;
  while (*link && *link != client) link = &(*link)->next;
  if (*link) *link = client->next;
  x_delete(client);
}

// Clients are closed first because their write-backs still need the block data. Each close unlinks
// the head client, which ends the loop.
void x_cache_free(XCache* cache) {
  while (cache->clients) x_cache_close(cache->clients);
  XCacheBlock* b = cache->blocks;
  while (b) {
    XCacheBlock* next = b->next;
    x_free(b->data);
    x_delete(b);
    b = next;
  }
  x_delete(cache);
}

bool x_cache_changed(XCacheClient* client) {
  bool was = client->changed;
  client->changed = false;
  return was;
}

}  // namespace dbase
