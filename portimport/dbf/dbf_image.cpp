/*
 * Rebuilds the byte offsets of a table's packed record from its field list and checks them against
 * a list of needs, so that a table laid out otherwise is refused before its records are read.
 * ImageFits adds up item sizes and asks NeedMet about each need. The value readers do no such
 * check themselves; they rely on the caller's offsets.
 */
#include "portimport/dbf/dbf_image.h"

#include <cstring>
#include <vector>

#include "dbase/table/field.h"
#include "platform/dos/dos_text.h"
#include "portimport/framework/text_helpers.h"

namespace portimport {

// The dBASE table library that the reader is built on.
using namespace dbase;

namespace dbf_image {

namespace {

struct ImageItem {
  std::size_t at;
  char type;
  std::size_t length;
};

// Bytes of one field's item, as db_scatter packs it.
std::size_t ItemSize(char type, std::size_t length) {
  switch (type) {
    case 'C': return length + 1;
    case 'D':
    case 'M': return 4;
    case 'L': return 2;
    case 'N': return kNumberSize;
    default: return 0;
  }
}

bool NeedMet(const ImageNeed& n, const std::vector<ImageItem>& items) {
  for (const ImageItem& it : items) {
    // With a bound of 44, a text at 38 may have 5 characters (38 + 5 + 1 = 44) but not 6.
    const std::size_t end = it.at + it.length + 1;  // a text's item: text and NUL
    switch (n.need) {
      case Need::Text:
      case Need::FirstChar:
        if (it.at != n.at || it.type != 'C') continue;
        if (n.before && end > n.before) return false;
        return n.need == Need::Text || it.length >= 1;
      case Need::Number:
        if (it.at == n.at) return it.type == 'N';
        continue;
      case Need::Pair:
        // The field may begin before the pair, but its text must cover both bytes; the NUL does
        // not count. For byte 38, at + length must reach 40.
        if (it.type != 'C' || it.at > n.at || it.at + it.length < n.at + 2) continue;
        return !n.before || end <= n.before;
    }
  }
  return false;
}

}  // namespace

bool ImageFits(const DbTable* t, const ImageNeed* needs, std::size_t count, std::string* problem) {
  std::vector<ImageItem> items;
  std::size_t at = 0;
  for (int i = 0; i < db_fields(t); ++i) {
    DbField f = db_field(t, i);
    items.push_back({at, f.type, f.length});
    at += ItemSize(f.type, f.length);
  }
  // Exactly kImageSize bytes still fit.
  if (at > kImageSize) {
    *problem = dos::format("its record image needs %zu bytes, more than %zu", at, kImageSize);
    return false;
  }
  for (std::size_t k = 0; k < count; ++k) {
    if (!NeedMet(needs[k], items)) {
      *problem = dos::format("no fitting field at record image byte %zu", needs[k].at);
      return false;
    }
  }
  return true;
}

std::string TextAt(const std::uint8_t* image, std::size_t at) {
  const char* p = reinterpret_cast<const char*>(image + at);
  // The limit stops the scan at the buffer's end when no NUL follows; at must not exceed
  // kImageSize, or the unsigned subtraction wraps.
  return std::string(p, strnlen(p, kImageSize - at));
}

std::string TrimmedAt(const std::uint8_t* image, std::size_t at) {
  std::string s = TextAt(image, at);
  TrimRight(&s);
  return s;
}

double NumberAt(const std::uint8_t* image, std::size_t at) {
  std::uint64_t bits = 0;
  // Shifting the bytes together gives the same value on any host byte order.
  for (std::size_t i = 0; i < kNumberSize; ++i) bits |= static_cast<std::uint64_t>(image[at + i]) << (8 * i);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace dbf_image

}  // namespace portimport
