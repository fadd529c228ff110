/*
 * Finds names, keywords and byte patterns in memory and changes letter case in place, keeping no
 * state between calls. The sorted search halves its range by the sign of compare_names, while the
 * keyword and pattern searches scan from the front and stop at the first hit.
 */
#include "dbase/table/name_search.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/ascii.h"

namespace dbase {

namespace {

// Names are compared over their length and the NUL, up to this many bytes.
constexpr std::size_t kNameCompareMax = 2048;

// The NUL takes part, so a prefix sorts first: entry "AB" against name "ABC" compares NUL with 'C'
// and comes out negative.
int compare_names(const char* entry, const char* name) {
  std::size_t n = std::strlen(name) + 1;
  if (n > kNameCompareMax) n = kNameCompareMax;
  return std::memcmp(entry, name, std::min(n, std::strlen(entry) + 1));
}

}  // namespace

int search_sorted_names(const char* const* names, int count, const char* name, int* slot) {
  int low = 0;
  int high = count - 1;
  while (low <= high) {
    int mid = low + (high - low + 1) / 2;  // rounded up
    int c = compare_names(names[mid], name);
    if (c == 0) {
      *slot = mid;
      return 1;
    }
    if (c > 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  *slot = low;
  // low has passed high, so the entries below low sort before the name; with count 0 the slot is
  // 0.
  return 0;
}

// Table order decides between overlapping keywords: an entry that is a prefix of a later one hides
// it.
int keyword_index(const char* const* table, const char* text, int count) {
  for (int i = 0; i < count; ++i) {
    const char* k = table[i];
    std::size_t j = 0;
    for (; k[j]; ++j) {
      if (dos::ascii_upper(text[j]) != k[j]) break;  // the text's NUL never equals a keyword character
    }
    if (!k[j]) return i;
  }
  return -1;
}

const std::uint8_t* find_bytes(const std::uint8_t* buf, std::size_t len, const std::uint8_t* pat,
                               std::size_t pat_len) {
  if (pat_len > len) return nullptr;
  for (std::size_t i = 0; i + pat_len <= len; ++i)
    if (std::memcmp(buf + i, pat, pat_len) == 0) return buf + i;
  return nullptr;
}

std::uint8_t* upcase_bytes(std::uint8_t* buf, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) buf[i] = dos::ascii_upper(buf[i]);
  return buf;
}

std::uint8_t* lowcase_bytes(std::uint8_t* buf, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) buf[i] = dos::ascii_lower(buf[i]);
  return buf;
}

}  // namespace dbase
