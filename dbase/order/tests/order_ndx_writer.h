// A small writer and reader of index order files for the tests, written
// from the file format alone (it shares no code with the library):
// 512-byte pages, page 0 the header (root, next free page, key length, keys
// per page, key type, entry size, expression at byte 24), index pages with
// a 32-bit key count and entries {child, record, key}; an inner page with k
// keys carries a last child after its k-th entry.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace dbase {

namespace testndx {

constexpr std::size_t kPage = 512;

inline void put32(std::string& page, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) page[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void put16(std::string& page, std::size_t at, std::uint16_t v) {
  page[at] = static_cast<char>(v & 0xFF);
  page[at + 1] = static_cast<char>(v >> 8);
}
inline std::uint32_t get32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
inline std::uint16_t get16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    (static_cast<unsigned char>(s[at + 1]) << 8));
}

// Key bytes of a number (or of a date's Julian Day Number).
inline std::string num_key(double v) {
  auto bits = std::bit_cast<std::uint64_t>(v);
  std::string k(8, '\0');
  for (int i = 0; i < 8; ++i) k[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return k;
}
inline double key_num(const std::string& k) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(k[i]);
  return std::bit_cast<double>(bits);
}

struct Entry {
  std::string key;  // key-length bytes
  std::uint32_t record;
};

struct Shape {
  std::string expression;
  int key_length = 10;
  int key_type = 0;       // 0 character, 1 numeric
  int keys_per_page = 0;  // 0: as many as a page holds
  int leaf_fill = 0;      // keys per leaf; 0: keys_per_page
  int inner_fill = 0;     // children per inner page; 0: keys_per_page + 1
  int entry_size() const { return (8 + key_length + 3) / 4 * 4; }
  int capacity() const { return keys_per_page ? keys_per_page : (512 - 8) / entry_size(); }
};

struct Built {
  std::string bytes;
  std::uint32_t root = 0;
  std::uint32_t next_free = 0;
};

// Builds the tree bottom-up from entries in key order: leaves of leaf_fill
// keys, inner pages of inner_fill children whose separators are the highest
// key below each child but the last.
inline Built build(const Shape& s, const std::vector<Entry>& sorted) {
  const std::size_t es = static_cast<std::size_t>(s.entry_size());
  const int fill = s.leaf_fill ? s.leaf_fill : s.capacity();
  std::vector<std::string> pages(1, std::string(kPage, '\0'));
  struct Node {
    std::uint32_t page;
    std::string high;
  };
  std::vector<Node> level;
  auto key_of = [&](const std::string& k) {
    std::string out = k;
    out.resize(static_cast<std::size_t>(s.key_length), s.key_type ? '\0' : ' ');
    return out;
  };
  for (std::size_t i = 0; i < sorted.size() || level.empty(); i += static_cast<std::size_t>(fill)) {
    std::string page(kPage, '\0');
    std::size_t n = 0;
    for (; n < static_cast<std::size_t>(fill) && i + n < sorted.size(); ++n) {
      put32(page, 4 + n * es + 4, sorted[i + n].record);
      page.replace(4 + n * es + 8, static_cast<std::size_t>(s.key_length), key_of(sorted[i + n].key));
    }
    put32(page, 0, static_cast<std::uint32_t>(n));
    level.push_back(
        {static_cast<std::uint32_t>(pages.size()), n ? key_of(sorted[i + n - 1].key) : std::string()});
    pages.push_back(page);
    if (sorted.empty()) break;
  }
  const int fanout = s.inner_fill ? s.inner_fill : s.capacity() + 1;
  while (level.size() > 1) {
    std::vector<Node> up;
    for (std::size_t i = 0; i < level.size(); i += static_cast<std::size_t>(fanout)) {
      std::string page(kPage, '\0');
      std::size_t n = 0;
      for (; n < static_cast<std::size_t>(fanout) && i + n < level.size(); ++n) {
        put32(page, 4 + n * es, level[i + n].page);
        if (n + 1 < static_cast<std::size_t>(fanout) && i + n + 1 < level.size())
          page.replace(4 + n * es + 8, static_cast<std::size_t>(s.key_length), level[i + n].high);
      }
      put32(page, 0, static_cast<std::uint32_t>(n - 1));
      up.push_back({static_cast<std::uint32_t>(pages.size()), level[i + n - 1].high});
      pages.push_back(page);
    }
    level = up;
  }
  Built b;
  b.root = level[0].page;
  b.next_free = static_cast<std::uint32_t>(pages.size());
  std::string& h = pages[0];
  put32(h, 0, b.root);
  put32(h, 4, b.next_free);
  put16(h, 12, static_cast<std::uint16_t>(s.key_length));
  put16(h, 14, static_cast<std::uint16_t>(s.capacity()));
  put16(h, 16, static_cast<std::uint16_t>(s.key_type));
  put16(h, 18, static_cast<std::uint16_t>(es));
  h.replace(24, s.expression.size(), s.expression);
  for (const std::string& p : pages) b.bytes += p;
  return b;
}

// What a file holds, read independently: header fields and the leaf
// entries in tree order.
struct Read {
  std::uint32_t root = 0, next_free = 0;
  int key_length = 0, keys_per_page = 0, key_type = 0, entry_size = 0;
  std::string expression;
  std::vector<Entry> entries;
  int depth = 0;
  bool ok = true;
};

inline void walk(const std::string& f, Read& r, std::uint32_t page, int depth) {
  if (depth > 24 || (page + 1) * kPage > f.size()) {
    r.ok = false;
    return;
  }
  if (depth > r.depth) r.depth = depth;
  const std::size_t base = page * kPage;
  const std::size_t es = static_cast<std::size_t>(r.entry_size);
  const std::uint32_t keys = get32(f, base);
  if (keys > static_cast<std::uint32_t>(r.keys_per_page)) {
    r.ok = false;
    return;
  }
  const bool leaf = get32(f, base + 4) == 0;
  for (std::uint32_t i = 0; i < keys + (leaf ? 0 : 1); ++i) {
    const std::size_t e = base + 4 + i * es;
    if (leaf) {
      r.entries.push_back({f.substr(e + 8, static_cast<std::size_t>(r.key_length)), get32(f, e + 4)});
    } else {
      walk(f, r, get32(f, e), depth + 1);
    }
  }
}

inline Read read(const std::string& f) {
  Read r;
  if (f.size() < kPage) {
    r.ok = false;
    return r;
  }
  r.root = get32(f, 0);
  r.next_free = get32(f, 4);
  r.key_length = get16(f, 12);
  r.keys_per_page = get16(f, 14);
  r.key_type = get16(f, 16);
  r.entry_size = get16(f, 18);
  r.expression = std::string(f.c_str() + 24);
  walk(f, r, r.root, 0);
  return r;
}

}  // namespace testndx

}  // namespace dbase
