/*
 * Converts the text bytes of a table's current record into typed values, guided by the field
 * descriptors in the header image. db_fieldval converts one field into a single static value,
 * which owns the text of a character field until the next successful lookup. db_scatter converts
 * all fields into a packed buffer that the caller sizes with db_scatter_size. Both use the same
 * converters for numbers, dates and memo blocks, and these take blank text as zero.
 */
#include "dbase/table/field.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "dbase/table/dbf_layout.h"
#include "dbase/table/decimal_parse.h"
#include "dbase/table/exceptions.h"
#include "dbase/table/tagged_heap.h"
#include "platform/dos/ascii.h"

namespace dbase {

namespace {

// The one result record of db_fieldval. While its type is kDbCharacter it owns text, a block from
// x_alloc that must go back through x_free.
DbFieldValue g_value;

// Longest numeric text converted by a field read and by scatter.
constexpr std::size_t kNumberTextMax = 127;
constexpr std::size_t kScatterNumberMax = 63;
constexpr std::size_t kDateText = 8;
constexpr std::size_t kMemoText = 10;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One "%Nd" conversion of formatted input: white space skipped (not counted
// in the width), then an optional sign and digits, at most `width`
// characters. False when no digit came.
bool scan_int(const char*& p, const char* end, int width, int* out) {
  while (p < end && is_space(*p)) ++p;
  // Scanning goes on in a copy, so that p moves past a sign or digits only when a number was
  // really read.
  const char* q = p;
  bool negative = false;
  if (q < end && width > 0 && (*q == '+' || *q == '-')) {
    negative = *q == '-';
    ++q;
    // The sign uses up one place of the width: with width 2, "-12" reads as -1 and leaves the "2".
    --width;
  }
  int value = 0;
  int digits = 0;
  while (q < end && width > 0 && *q >= '0' && *q <= '9') {
    value = value * 10 + (*q - '0');
    ++q;
    --width;
    ++digits;
  }
  // A lone sign ends here too, as it has no digit after it.
  if (digits == 0) return false;
  p = q;
  *out = negative ? -value : value;
  return true;
}

DbField decode(const DbTable* t, int index) {
  // The table's own header data fills the first descriptor-sized block, so field 0 is at block 1.
  // The index is not checked here; callers keep it below field_count.
  const std::uint8_t* d = t->header.data() + dbf::kDescriptorSize * (index + 1);
  DbField f;
  std::memcpy(f.name, d + dbf::kFieldName, dbf::kFieldNameSize);
  // The 11 bytes in the file may all be used, with no NUL among them; the twelfth byte makes the
  // copy a C string.
  f.name[dbf::kFieldNameSize] = '\0';
  f.type = static_cast<char>(d[dbf::kFieldType]);
  f.offset = dbf::get_u16(d + dbf::kFieldOffset);
  f.length = d[dbf::kFieldLength];
  f.decimals = d[dbf::kFieldDecimals];
  return f;
}

double number_of(const std::uint8_t* data, std::size_t length, std::size_t max) {
  std::string_view text(reinterpret_cast<const char*>(data), length < max ? length : max);
  // The text ends at a NUL, as a C string would.
  std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  return parse_decimal(text).value;
}

// "%4d%2d%2d" over the date's characters; a blank or unreadable date is 0.
DbDayNumber day_of(const std::uint8_t* data, std::size_t length) {
  std::size_t n = length < kDateText ? length : kDateText;
  const char* p = reinterpret_cast<const char*>(data);
  const char* end = p + n;
  const char* nul = static_cast<const char*>(std::memchr(p, '\0', n));
  if (nul) end = nul;
  // "19950307" splits into 1995, 3 and 7. Blanks do not count in the widths, so "1995 1 1" also
  // reads, as 1995, 1 and 1.
  int year = 0, month = 0, day = 0;
  if (!scan_int(p, end, 4, &year) || !scan_int(p, end, 2, &month) || !scan_int(p, end, 2, &day)) return 0;
  // A signed month or day ("1995-1-1") does not fit the packed date: unreadable.
  if (year < 0 || month < 0 || day < 0) return 0;
  return date_to_daynum(pack_date(year, month, day));
}

// A decimal integer of at most 10 characters, leading blanks skipped.
std::int32_t memo_block_of(const std::uint8_t* data, std::size_t length) {
  std::size_t n = length < kMemoText ? length : kMemoText;
  std::size_t i = 0;
  while (i < n && is_space(static_cast<char>(data[i]))) ++i;
  bool negative = false;
  if (i < n && (data[i] == '+' || data[i] == '-')) negative = data[i++] == '-';
  // Ten digits can exceed 32 bits. Unsigned arithmetic makes that wrap in a defined way
  // ("4294967297" gives 1), where signed overflow would be undefined. Blank text leaves 0.
  std::uint32_t v = 0;
  for (; i < n && data[i] >= '0' && data[i] <= '9'; ++i) v = v * 10u + (data[i] - '0');
  if (negative) v = 0u - v;
  return static_cast<std::int32_t>(v);
}

bool logical_of(const std::uint8_t* data, std::size_t length) {
  // Must come before data[0] is read: an empty field has no byte of its own.
  if (length == 0) return false;
  char c = static_cast<char>(data[0]);
  return c == 'y' || c == 'Y' || c == 't' || c == 'T';
}

bool names_equal(const char* field_name, const char* name) {
  return dos::ascii_equal_nocase(field_name, name);
}

// These sizes must match what db_scatter writes for each type, because it moves its output by them
// and db_scatter_size adds them up.
std::size_t scatter_item_size(const DbField& f) {
  switch (f.type) {
    case 'C': return static_cast<std::size_t>(f.length) + 1;
    case 'D': return 4;
    case 'L': return 2;
    case 'M': return 4;
    case 'N': return 8;
    default: return 0;
  }
}

}  // namespace

int db_fields(const DbTable* t) {
  if (!t) x_raise_code(kXNullTable);
  return t->field_count;
}

DbField db_field(const DbTable* t, int index) {
  if (!t) x_raise_code(kXNullTable);
  if (index < 0 || index >= t->field_count) x_raise_code(kXBadField);
  return decode(t, index);
}

int db_fieldnum(const DbTable* t, const char* name) {
  if (!t) x_raise_code(kXNullTable);
  for (int i = 0; i < t->field_count; ++i) {
    const std::uint8_t* d = t->header.data() + dbf::kDescriptorSize * (i + 1);
    // Only a name that a NUL ends inside its 11 bytes can be found.
    if (!std::memchr(d + dbf::kFieldName, '\0', dbf::kFieldNameSize)) continue;
    if (names_equal(reinterpret_cast<const char*>(d + dbf::kFieldName), name)) return i;
  }
  x_raise_code(kXBadField);
}

const DbFieldValue* db_fieldval(DbTable* t, int index, char type) {
  // Comes before the old value is released, so a null table or a bad index leaves the previous
  // result usable.
  DbField f = db_field(t, index);
  if (g_value.type == kDbCharacter) {
    void* text = const_cast<char*>(g_value.text);
    // Cleared before the block is freed, so that a raise further down leaves an empty value
    // behind, not a pointer to freed text that the next call would free again.
    g_value = DbFieldValue();
    x_free(text);
  }
  if (type && type != f.type) x_raise_code(kXFieldType);
  const std::uint8_t* data = db_recdata(t) + f.offset;
  DbFieldValue v;
  switch (f.type) {
    case 'C': {
      // One more byte for the NUL; a length of at most 255 needs at most 256 bytes.
      char* text = static_cast<char*>(x_alloc(f.length + 1u, kTagFieldText));
      std::memcpy(text, data, f.length);
      text[f.length] = '\0';
      v.type = kDbCharacter;
      v.length = f.length;
      v.text = text;
      break;
    }
    case 'N':
      v.type = kDbNumeric;
      v.number = number_of(data, f.length, kNumberTextMax);
      break;
    case 'D':
      v.type = kDbDate;
      v.day = day_of(data, f.length);
      break;
    case 'L':
      v.type = kDbLogical;
      v.flag = logical_of(data, f.length) ? 1 : 0;
      break;
    case 'M':
      v.type = kDbMemo;
      v.memo_block = memo_block_of(data, f.length);
      break;
    default: x_raise_code(kXBadFieldType);
  }
  g_value = v;
  return &g_value;
}

std::size_t db_scatter_size(const DbTable* t) {
  if (!t) x_raise_code(kXNullTable);
  std::size_t size = 0;
  for (int i = 0; i < t->field_count; ++i) size += scatter_item_size(decode(t, i));
  return size;
}

void db_scatter(DbTable* t, std::uint8_t* buf, std::size_t size) {
  // This call also rejects a null table, before t is used below.
  std::size_t need = db_scatter_size(t);
  if (size < need) {
    char text[128];
    std::snprintf(text, sizeof text, "db_scatter: the record needs %zu bytes, the buffer holds %zu", need,
                  size);
    x_raise(kXAssert, std::string_view(text));
  }
  const std::uint8_t* data = db_recdata(t);
  // Input positions are the running sum of the field lengths; the descriptor's offset is not used
  // here. Fields C 10, N 8 and D 8 are read at 0, 10 and 18 and written at 0, 11 and 19, 23 bytes
  // in all.
  std::size_t pos = 0;
  std::uint8_t* out = buf;
  for (int i = 0; i < t->field_count; ++i) {
    DbField f = decode(t, i);
    const std::uint8_t* at = data + pos;
    switch (f.type) {
      case 'C':
        std::memcpy(out, at, f.length);
        out[f.length] = '\0';
        break;
      case 'D': dbf::put_u32(out, static_cast<std::uint32_t>(day_of(at, f.length))); break;
      case 'L': {
        // Same letters as a field read, tested in this order.
        char c = f.length ? static_cast<char>(at[0]) : '\0';
        bool yes = c == 'Y' || c == 'y' || c == 'T' || c == 't';
        dbf::put_u16(out, yes ? 1 : 0);
        break;
      }
      case 'M': dbf::put_u32(out, static_cast<std::uint32_t>(memo_block_of(at, f.length))); break;
      case 'N': {
        // The double's bits go out low half first, so 1.0 (3FF0000000000000h) is stored as six
        // zero bytes, F0h, 3Fh. Text beyond 63 characters is not read here.
        std::uint64_t bits = std::bit_cast<std::uint64_t>(number_of(at, f.length, kScatterNumberMax));
        dbf::put_u32(out, static_cast<std::uint32_t>(bits));
        dbf::put_u32(out + 4, static_cast<std::uint32_t>(bits >> 32));
        break;
      }
      // An unknown type writes nothing and takes no room, but its bytes in the record are still
      // stepped over below.
      default: break;
    }
    out += scatter_item_size(f);
    pos += f.length;
  }
}

}  // namespace dbase
