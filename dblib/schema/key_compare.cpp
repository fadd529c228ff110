#include "dblib/schema/key_compare.h"

#include <algorithm>
#include <cstring>

#include "dblib/base/msg_log.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_records.h"
#include "platform/dos/ascii.h"
#include "platform/dos/le_bytes.h"

namespace dblib {

namespace {

// Caps the stored segment count, so that no loop here goes past kMaxSegments.
int used_segments(const IndexEntry& e) {
  return std::min(e.segment_count(), static_cast<int>(schema::kMaxSegments));
}

// A NaN difference gives 0, so those elements count as equal and the next pair decides.
int sign_of(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

int compare_texts(const std::uint8_t* a, const std::uint8_t* b, int n) {
  for (int i = 0; i < n; ++i) {
    int ca = dos::ascii_lower(a[i]);
    int cb = dos::ascii_lower(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
    // Both texts end here, so bytes after the NUL don't matter. A shorter text sorts first: "AB"
    // against "abc" meets 0 against 'c' and gives -1.
    if (ca == 0) return 0;
  }
  return 0;
}

// One segment whose elements lie at a and b; n elements of `width` bytes.
int compare_segment(int type, const std::uint8_t* a, const std::uint8_t* b, int n, int width) {
  switch (type) {
    case schema::kAttrChar:
      if (n <= 1) {
        if (n == 0) return 0;
        return a[0] == b[0] ? 0 : (a[0] < b[0] ? -1 : 1);
      }
      return compare_texts(a, b, n);
    case schema::kAttrInteger:
      for (int i = 0; i < n; ++i) {
        int va = le::get_i16(a + i * width);
        int vb = le::get_i16(b + i * width);
        if (va != vb) return va < vb ? -1 : 1;
      }
      return 0;
    case schema::kAttrLong:
      for (int i = 0; i < n; ++i) {
        std::int32_t va = le::get_i32(a + i * width);
        std::int32_t vb = le::get_i32(b + i * width);
        if (va != vb) return va < vb ? -1 : 1;
      }
      return 0;
    case schema::kAttrFloat:
      for (int i = 0; i < n; ++i) {
        float fa, fb;
        std::memcpy(&fa, a + i * width, 4);
        std::memcpy(&fb, b + i * width, 4);
        float d = fa - fb;  // the difference in single precision, as stored keys were ordered
        if (int s = sign_of(d)) return s;
      }
      return 0;
    case schema::kAttrDouble:
      for (int i = 0; i < n; ++i) {
        double da, db;
        std::memcpy(&da, a + i * width, 8);
        std::memcpy(&db, b + i * width, 8);
        if (int s = sign_of(da - db)) return s;
      }
      return 0;
    default: return 0;
  }
}

// Natural width of one element of a value type (0 for the others).
int type_width(int type) {
  switch (type) {
    case schema::kAttrChar: return 1;
    case schema::kAttrInteger: return 2;
    case schema::kAttrLong:
    case schema::kAttrFloat: return 4;
    case schema::kAttrDouble: return 8;
    default: return 0;
  }
}

}  // namespace

int _DMCompareIndexes(const IndexEntry& entry, const std::uint8_t* a, const std::uint8_t* b) {
  int at = 0;
  const int segments = used_segments(entry);
  for (int s = 0; s < segments; ++s) {
    KeySegmentParts seg = split_key_segment(entry.segments[static_cast<std::size_t>(s)]);
    const int width = type_width(seg.type);
    if (width == 0) {
      log_line("_DMCompareIndexes(%d,...): invalid type %d", entry.id, seg.type);
      // The position doesn't advance, as ExtractKey stores no bytes for such a segment.
      continue;
    }
    // The elements compared: the segment's values as far as its bytes and
    // the key buffer hold them. The segment still covers its whole length
    // (element length x element count), so later segments are read at
    // their place.
    int bytes = segment_bytes(seg);
    // Example: at position 70 a 20-byte segment is cut to 10 bytes; the position then reaches 80
    // and later segments are skipped.
    int room = static_cast<int>(schema::kMaxKeyBytes) - at;
    if (bytes > room) bytes = room;
    if (bytes <= 0) continue;
    // Values are read at their natural width, so the count is also limited by the bytes: four
    // 16-bit elements of stated length 1 cover 4 bytes, and only 2 are compared.
    int n = std::min<int>(seg.element_count, bytes / width);
    if (int c = compare_segment(seg.type, a + at, b + at, n, width)) return c;
    at += bytes;
  }
  return 0;
}

int DMCompareKeys(std::int16_t cls, std::int16_t index_id, const std::uint8_t* a, const std::uint8_t* b) {
  // The entry is given back even when the get found nothing.
  const IndexHold entry(cls, index_id);
  return entry ? _DMCompareIndexes(decode_index(entry.get()), a, b) : 0;
}

int ExtractKey(const std::uint8_t* record, std::size_t record_size, const IndexEntry& entry,
               std::uint8_t* dest) {
  int total = 0;
  const int segments = used_segments(entry);
  for (int s = 0; s < segments; ++s) {
    KeySegmentParts seg = split_key_segment(entry.segments[static_cast<std::size_t>(s)]);
    if (seg.type > schema::kAttrDouble) continue;
    int bytes = segment_bytes(seg);
    int room = static_cast<int>(schema::kMaxKeyBytes) - total;
    if (bytes > room) bytes = room;
    for (int i = 0; i < bytes; ++i) {
      std::size_t from = static_cast<std::size_t>(seg.offset) + static_cast<std::size_t>(i);
      // Example: offset 98 and 4 bytes in a 100-byte record give two record bytes, then two zeros,
      // so the key keeps its length.
      dest[total + i] = from < record_size ? record[from] : 0;
    }
    total += bytes;
  }
  return total;
}

int KeyLength(const IndexEntry& entry) {
  int total = 0;
  const int segments = used_segments(entry);
  for (int s = 0; s < segments; ++s) {
    KeySegmentParts seg = split_key_segment(entry.segments[static_cast<std::size_t>(s)]);
    // Counts natural widths without the 80-byte cap, so it can differ from ExtractKey's total:
    // three 16-bit elements of stated length 4 count 6 here but 12 there.
    total += seg.element_count * type_width(seg.type);
  }
  return total;
}

}  // namespace dblib
