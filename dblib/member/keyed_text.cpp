#include "dblib/member/keyed_text.h"

#include <cstring>
#include <string>
#include <vector>

#include "dblib/base/error_codes.h"
#include "dblib/base/host_hooks.h"
#include "dblib/base/msg_log.h"
#include "dblib/pool/chunk_dump.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/pool/swap_file.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_heap.h"

namespace dblib {

namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
// Room kept free in the pool beyond a text's own need.
constexpr std::int64_t kSpareRoom = 70;
// Bytes a text's sub-chunk holds beyond the text and its prefix.
constexpr std::uint32_t kTextSlack = 32;
// A line-table slot: a 32-bit offset of the line from the text's start.
constexpr std::uint32_t kLineSlot = 4;
constexpr std::uint32_t kNoLine = 0xFFFFFFFFu;

// How a cached text was processed; kept beside its entry copy, so that a
// getter never takes a text processed another way (or without the prefix
// it needs) for its own.
enum Treatment : std::uint8_t {
  kRaw = 0,
  kOneLine = 1,
  kLines = 2,
  kLineFeeds = 3,
  kNoCr = 4,
  kParagraphs = 5,
};
constexpr std::uint8_t kWithPrefix = 0x80;
// The entry copy: the 16-byte entry, then its treatment mark.
constexpr std::size_t kMarkOff = strfile::kEntrySize;
constexpr std::uint32_t kEntryCopyBytes = strfile::kEntrySize + 1;

Chunk* g_pool = nullptr;
dos::Handle g_file = -1;
std::uint32_t g_index_length = 0;
StrLookupState g_last;
std::vector<const char*> g_lines;
StrListCounted g_counted;

const char kMissing[] = "?";
const char* const kMissingList[] = {kMissing, nullptr};

// Sub-chunk ids of a cached text and of its entry copy. The cache id itself
// can be 0, 1 or a system id when negated, and a key's negated id can be
// another key's id; the text takes the cache id's low 30 bits (never
// negative) and the entry copy -101 minus that (never one of the pool's own
// ids -100 to -1), so the two can never meet. Keys that share an id share
// one place in the pool; a hit is taken only when the cached key matches.
std::int32_t text_slot(std::int32_t cache_id) { return cache_id & 0x3FFFFFFF; }
std::int32_t partner_slot(std::int32_t id) { return static_cast<std::int32_t>(-101LL - id); }

std::uint32_t prefix_size(const StrIndexEntry& e) {
  std::int32_t lines = e.line_count > 0 ? e.line_count : 0;
  return static_cast<std::uint32_t>(lines + 2) * kLineSlot;
}

int compare_key(const StrIndexEntry& e, std::int16_t k1, std::int16_t k2, std::int16_t k3) {
  if (e.k1 != k1) return e.k1 < k1 ? -1 : 1;
  if (e.k2 != k2) return e.k2 < k2 ? -1 : 1;
  if (e.k3 != k3) return e.k3 < k3 ? -1 : 1;
  return 0;
}

// Seeks and reads n bytes. 1 read, 0 at the end of the file (silently),
// -1 after "UE STR" for any other failure.
int read_at(std::int64_t offset, std::uint8_t* buf, std::size_t n) {
  std::int64_t pos = 0;
  std::size_t got = 0;
  if (offset < 0 || dos::seek(g_file, offset, dos::Whence::Begin, &pos) != dos::kOk ||
      dos::read(g_file, buf, n, &got) != dos::kOk) {
    log_line("UE STR");
    return -1;
  }
  return got == n ? 1 : 0;
}

// Binary search of the file's index.
bool search_index(std::int16_t k1, std::int16_t k2, std::int16_t k3, StrIndexEntry* found) {
  const std::int64_t n = g_index_length / strfile::kEntrySize;
  std::int64_t lo = 0, hi = n - 1;
  std::uint8_t buf[strfile::kEntrySize];
  for (;;) {
    std::int64_t mid = (lo + hi) / 2;
    // An empty index has nothing to probe: the 16 bytes at offset 4 are text.
    if (mid < 0 || mid >= n) return false;
    ++g_last.probes;
    if (read_at(static_cast<std::int64_t>(strfile::kIndexOff) +
                    mid * static_cast<std::int64_t>(strfile::kEntrySize),
                buf, sizeof buf) != 1)
      return false;
    StrIndexEntry e = decode_str_entry(buf);
    g_last.entry = e;
    int cmp = compare_key(e, k1, k2, k3);
    if (cmp == 0) {
      *found = e;
      return true;
    }
    if (cmp > 0)
      hi = mid - 1;
    else
      lo = mid + 1;
    if (lo > hi) return false;
  }
}

// Frees the oldest cached texts until the pool's largest free block holds
// `need` bytes and the spare room; false after report 170 when it cannot.
bool make_room(std::uint32_t need) {
  for (;;) {
    std::int64_t largest = check_chunks(g_pool);
    if (largest >= static_cast<std::int64_t>(need) + kSpareRoom) return true;
    std::int32_t id = oldest_sub_chunk(g_pool);
    if (id == kFreeId) {
      dump_chunks(g_pool);
      ProcessError(kErrStrCache, "StrCacheLookup", 1, std::to_string(need) + " " + std::to_string(largest));
      return false;
    }
    free_chunk(g_pool, id);
    free_chunk(g_pool, partner_slot(id));
  }
}

int lookup(std::int16_t k1, std::int16_t k2, std::int16_t k3, bool want_prefix, std::uint8_t treatment) {
  g_last.key[0] = k1;
  g_last.key[1] = k2;
  g_last.key[2] = k3;
  g_last.text = nullptr;
  g_last.prefix = 0;
  g_last.from_cache = false;
  g_last.probes = 0;
  if (!g_pool || g_file < 0) return 0;
  const std::uint8_t mark = static_cast<std::uint8_t>(treatment | (want_prefix ? kWithPrefix : 0));
  const std::int32_t tid = text_slot(str_cache_id(k1, k2, k3));
  const std::int32_t eid = partner_slot(tid);

  std::uint8_t* text = fetch_chunk(g_pool, tid);
  std::uint8_t* copy = fetch_chunk(g_pool, eid);
  if (text && copy) {
    StrIndexEntry cached = decode_str_entry(copy);
    if (compare_key(cached, k1, k2, k3) == 0 && copy[kMarkOff] == mark) {
      g_last.entry = cached;
      g_last.text = text;
      g_last.prefix = want_prefix ? prefix_size(cached) : 0;
      g_last.from_cache = true;
      return 1;
    }
  }
  if (text || copy) {
    free_chunk(g_pool, tid);
    free_chunk(g_pool, eid);
  }

  StrIndexEntry found;
  if (!search_index(k1, k2, k3, &found)) return 0;
  const std::uint32_t prefix = want_prefix ? prefix_size(found) : 0;
  const std::uint32_t need = found.length + kTextSlack + prefix;
  if (!make_room(need)) return 0;
  text = alloc_chunk_units(g_pool, tid, need) ? lock_chunk(g_pool, tid) : nullptr;
  copy = text && alloc_chunk_units(g_pool, eid, kEntryCopyBytes) ? lock_chunk(g_pool, eid) : nullptr;
  if (text && copy) {
    encode_str_entry(found, copy);
    copy[kMarkOff] = mark;
    std::memset(text, 0, prefix);
    if (found.length == 0 || read_at(found.offset, text + prefix, found.length) == 1) {
      g_last.entry = found;
      g_last.text = text;
      g_last.prefix = prefix;
      return 1;
    }
  }
  // A text the file does not hold whole is not kept.
  free_chunk(g_pool, tid);
  free_chunk(g_pool, eid);
  return 0;
}

// Ends a processed text of w bytes: one trailing blank goes, then a NUL.
void finish(std::uint8_t* p, std::uint32_t w) {
  if (w > 0 && p[w - 1] == ' ') --w;
  p[w] = 0;
}

void process_one_line(std::uint8_t* p, std::uint32_t len) {
  std::uint32_t w = 0;
  for (std::uint32_t i = 0; i < len; ++i) {
    std::uint8_t b = p[i];
    if (b == 0) continue;
    p[w++] = b == kCr ? ' ' : b;
  }
  finish(p, w);
}

void process_line_feeds(std::uint8_t* p, std::uint32_t len) {
  std::uint32_t w = 0;
  for (std::uint32_t i = 0; i < len; ++i) {
    std::uint8_t b = p[i];
    if (b == 0) continue;
    p[w++] = b == kCr ? kLf : b;
  }
  finish(p, w);
}

void process_no_cr(std::uint8_t* p, std::uint32_t len) {
  std::uint32_t w = 0;
  for (std::uint32_t i = 0; i < len;) {
    std::uint8_t b = p[i];
    if (b == kCr) {
      // Kept as the texts expect: the byte after a CR stays, whatever it is.
      if (i + 1 < len) p[w++] = p[i + 1];
      i += 2;
    } else {
      if (b != 0 && b != kLf) p[w++] = b;
      ++i;
    }
  }
  finish(p, w);
}

void process_paragraphs(std::uint8_t* p, std::uint32_t len) {
  std::uint32_t w = 0;
  for (std::uint32_t i = 0; i < len;) {
    std::uint8_t b = p[i];
    if (b == kCr) {
      if (i + 1 < len && p[i + 1] == kCr) {
        p[w++] = kLf;
        i += 2;
      } else {
        ++i;
      }
    } else {
      if (b != 0) p[w++] = b;
      ++i;
    }
  }
  finish(p, w);
}

// The line table in the prefix: 32-bit offsets of the lines from the text's
// start, ended by kNoLine. Lines beyond the table's room (a line count that
// undercounts the text) stay joined to the last line listed.
void process_lines(std::uint8_t* table, std::uint32_t slots, std::uint8_t* p, std::uint32_t len) {
  std::uint32_t n = 0;
  le::put_u32(table, 0);
  n = 1;
  for (std::uint32_t i = 0; i < len; ++i) {
    if (p[i] == kCr) {
      if (n + 1 < slots) {
        p[i] = 0;
        le::put_u32(table + n * kLineSlot, i + 1);
        ++n;
      }
    } else if (p[i] == '~') {
      p[i] = ' ';
    }
  }
  // The position after a last CR (or an empty text) is no line; a last line
  // without a CR is one.
  if (le::get_u32(table + (n - 1) * kLineSlot) == len) --n;
  le::put_u32(table + n * kLineSlot, kNoLine);
  if (len > 0 && p[len - 1] == ' ') p[len - 1] = 0;
  p[len] = 0;
}

const char* const* line_pointers(const std::uint8_t* table, std::uint32_t slots, const std::uint8_t* text) {
  g_lines.clear();
  for (std::uint32_t i = 0; i < slots; ++i) {
    std::uint32_t off = le::get_u32(table + i * kLineSlot);
    if (off == kNoLine) break;
    g_lines.push_back(reinterpret_cast<const char*>(text + off));
  }
  g_lines.push_back(nullptr);
  return g_lines.data();
}

// Looks the key up (else the key 5, 0, 0) for a getter and processes a
// fresh text once; the text's address, or nullptr when neither is there.
std::uint8_t* get_processed(std::int16_t k1, std::int16_t k2, std::int16_t k3, Treatment t) {
  const bool want_prefix = t == kLines;
  if (!lookup(k1, k2, k3, want_prefix, t) && !lookup(5, 0, 0, want_prefix, t)) return nullptr;
  std::uint8_t* p = g_last.text + g_last.prefix;
  if (g_last.from_cache) return p;
  const std::uint32_t len = g_last.entry.length;
  switch (t) {
    case kOneLine: process_one_line(p, len); break;
    case kLineFeeds: process_line_feeds(p, len); break;
    case kNoCr: process_no_cr(p, len); break;
    case kParagraphs: process_paragraphs(p, len); break;
    case kLines: process_lines(g_last.text, g_last.prefix / kLineSlot, p, len); break;
    case kRaw: break;
  }
  return p;
}

const char* text_getter(std::int16_t k1, std::int16_t k2, std::int16_t k3, Treatment t) {
  std::uint8_t* p = get_processed(k1, k2, k3, t);
  return p ? reinterpret_cast<const char*>(p) : kMissing;
}

}  // namespace

int StrCacheControl(int op, std::string_view file_name) {
  if (op == kStrCacheOpen) {
    StrCacheControl(kStrCacheClose);  // a second open starts over
    void* block = dos::heap_alloc(dos::HeapSource::Near, kStrCacheBytes);
    if (!block) return -10;
    g_pool = init_chunk("StrCache", block, kStrCacheBytes);
    if (dos::open(file_name, dos::Access::Read, &g_file) != dos::kOk) {
      g_file = -1;
      StrCacheControl(kStrCacheClose);
      return 1;
    }
    std::uint8_t head[strfile::kIndexLengthSize];
    std::size_t got = 0;
    if (dos::read(g_file, head, sizeof head, &got) != dos::kOk || got != sizeof head) {
      // A file too short for its index length is no keyed text file.
      StrCacheControl(kStrCacheClose);
      return 1;
    }
    g_index_length = le::get_u32(head);
    return 0;
  }
  if (op == kStrCacheClose) {
    if (g_pool) {
      release_swap_entries_of(g_pool);
      dos::heap_free(g_pool);
      g_pool = nullptr;
    }
    if (g_file >= 0) dos::close(g_file);
    g_file = -1;
    g_index_length = 0;
    g_last = StrLookupState{};
  }
  return 0;
}

std::int32_t str_cache_id(std::int16_t k1, std::int16_t k2, std::int16_t k3) {
  const std::uint32_t u1 = static_cast<std::uint16_t>(k1);
  const std::uint32_t u2 = static_cast<std::uint16_t>(k2);
  const std::uint32_t u3 = static_cast<std::uint16_t>(k3);
  const std::uint32_t high = ((u3 << 4) | ((u2 >> 4) & 0x0F)) & 0xFFFF;
  const std::uint32_t low = (((u2 & 0x0F) << 12) | (u1 & 0x0FFF)) & 0xFFFF;
  return static_cast<std::int32_t>((high << 16) | low);
}

int StrCacheLookup(std::int16_t k1, std::int16_t k2, std::int16_t k3, std::uint32_t* prefix) {
  const bool want_prefix = prefix && *prefix != 0;
  int found = lookup(k1, k2, k3, want_prefix, kRaw);
  if (prefix) *prefix = found ? g_last.prefix : 0;
  return found;
}

int StrCacheCompare() {
  int cmp = compare_key(g_last.entry, g_last.key[0], g_last.key[1], g_last.key[2]);
  return cmp == 0 ? 1 : cmp < 0 ? 2 : 3;
}

const char* StrCacheText(std::int16_t k1, std::int16_t k2, std::int16_t k3) {
  return text_getter(k1, k2, k3, kOneLine);
}
const char* StrCacheTextLf(std::int16_t k1, std::int16_t k2, std::int16_t k3) {
  return text_getter(k1, k2, k3, kLineFeeds);
}
const char* StrCacheTextNoCr(std::int16_t k1, std::int16_t k2, std::int16_t k3) {
  return text_getter(k1, k2, k3, kNoCr);
}
const char* StrCacheTextParagraphs(std::int16_t k1, std::int16_t k2, std::int16_t k3) {
  return text_getter(k1, k2, k3, kParagraphs);
}

const char* const* StrCacheList(std::int16_t k1, std::int16_t k2, std::int16_t k3) {
  if (!get_processed(k1, k2, k3, kLines)) return kMissingList;
  return line_pointers(g_last.text, g_last.prefix / kLineSlot, g_last.text + g_last.prefix);
}

const StrListCounted* StrCacheListCounted(std::int16_t k1, std::int16_t k2, std::int16_t k3) {
  const char* const* lines = StrCacheList(k1, k2, k3);
  int n = 0;
  while (lines[n]) ++n;
  // The lines really listed: a file's line count that overstates them would
  // send a caller past the table's end.
  g_counted.count = n;
  g_counted.lines = lines;
  return &g_counted;
}

const StrLookupState& str_cache_last() { return g_last; }
Chunk* str_cache_chunk() { return g_pool; }

}  // namespace dblib
