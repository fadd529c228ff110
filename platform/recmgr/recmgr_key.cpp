#include "platform/recmgr/recmgr_key.h"

namespace recmgr {
namespace {

// Little-endian value of n bytes.
std::uint64_t load_le(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void store_be(std::uint64_t v, int n, std::string* out) {
  for (int i = n - 1; i >= 0; --i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void encode_segment(const FileDef& file, const KeySegment& seg, const std::uint8_t* src, std::string* out) {
  const int n = seg.length;
  const std::size_t start = out->size();
  // The sign bit of a numeric segment (1 to 8 bytes).
  const std::uint64_t top = seg.type == kTypeString ? 0 : std::uint64_t{1} << (8 * n - 1);
  switch (seg.type) {
    case kTypeString:
      // The whole segment counts, NULs included; the collating table maps
      // each byte to the byte it sorts as.
      for (int i = 0; i < n; ++i)
        out->push_back(
            static_cast<char>(seg.collate && file.has_collating ? file.collating_table[src[i]] : src[i]));
      break;
    case kTypeInteger:
    case kTypeAutoIncrement:
      // Flipping the sign bit turns two's complement into unsigned order.
      store_be(load_le(src, n) ^ top, n, out);
      break;
    case kTypeUnsigned: store_be(load_le(src, n), n, out); break;
    case kTypeFloat: {
      std::uint64_t bits = load_le(src, n);
      const std::uint64_t mask = n == 8 ? ~std::uint64_t{0} : 0xFFFFFFFFull;
      if (bits == top) bits = 0;  // -0 equals +0
      // Negative values: all bits inverted (larger magnitude sorts lower);
      // positive values: the sign bit set so that they follow the negatives.
      bits = (bits & top) ? (~bits & mask) : (bits | top);
      store_be(bits, n, out);
      break;
    }
    default: out->append(static_cast<std::size_t>(n), '\0'); break;
  }
  if (seg.descending)
    for (std::size_t i = start; i < out->size(); ++i) (*out)[i] = static_cast<char>(~(*out)[i]);
}

}  // namespace

std::string encode_record_key(const FileDef& file, const KeyDef& key, const std::uint8_t* record) {
  std::string out;
  out.reserve(static_cast<std::size_t>(key.length));
  for (const KeySegment& seg : key.segments) encode_segment(file, seg, record + seg.position - 1, &out);
  return out;
}

std::string encode_buffer_key(const FileDef& file, const KeyDef& key, const std::uint8_t* key_bytes) {
  std::string out;
  out.reserve(static_cast<std::size_t>(key.length));
  for (const KeySegment& seg : key.segments) {
    encode_segment(file, seg, key_bytes, &out);
    key_bytes += seg.length;
  }
  return out;
}

void extract_key(const KeyDef& key, const std::uint8_t* record, std::uint8_t* out) {
  for (const KeySegment& seg : key.segments) {
    for (int i = 0; i < seg.length; ++i) *out++ = record[seg.position - 1 + i];
  }
}

}  // namespace recmgr
