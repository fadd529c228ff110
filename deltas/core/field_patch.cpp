/*
 * Reads the field-level commands that follow an item in a delta stream and patches their values
 * into a record in place. A command byte selects a form (locator, extra operand, action, width),
 * the locator becomes a byte offset through the schema or straight from the stream, and the value
 * bytes are then copied in, or read and dropped. Operands are read in a fixed order: locator,
 * extra, value. Applying and skipping share the same run loop, a null record meaning skip.
 * Resolved attributes are kept in a sorted cache shared by all calls until it is cleared.
 */
#include "deltas/core/field_patch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dblib/base/msg_log.h"
#include "dblib/objects/object_instance.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "deltas/core/delta_process.h"
#include "deltas/core/flat_seam.h"
#include "platform/dos/le_bytes.h"

namespace deltas {

namespace {

// Locator forms of the command groups.
enum class Locator { None, AttributeI16, AttributeByte, Offset };
// The extra operand after the locator.
enum class Extra { None, ElementIndex, CountI16, N };
// What the value bytes do.
enum class Action {
  Invalid,
  SetField,
  SetElement,
  // The new value becomes element 0, the others move up one place and the last one falls off.
  Push,
  SetBytes,
  PushN,
  ScreenSet,
  SetValue,
  // A push of one value too, but the array's length comes from the stream instead of the schema.
  PushArray,
  // Copies a run of untyped bytes to a record offset; the stream gives the length.
  SetRaw
};

struct CommandForm {
  Locator locator = Locator::None;
  Extra extra = Extra::None;
  Action action = Action::Invalid;
  // Bytes per element; 0 for ScreenSet and SetRaw, whose sizes come from the screen layout or the
  // stream.
  int width = 0;
};

// Type codes 0 to 4 give 1, 2, 4, 4 and 8 bytes. Any other code gives 0, which callers take as no
// valid width.
int type_width(int t) {
  static const int widths[] = {1, 2, 4, 4, 8};
  return t >= 0 && t <= 4 ? widths[t] : 0;
}

// Within the typed ranges the last digit is the type code: 122 is base 120 with type 2, so it sets
// one 4-byte element of an attribute. The 200 group repeats the attribute forms of the 100 group
// with a one-byte attribute number.
CommandForm command_form(int c) {
  auto typed = [&](int base, Locator l, Extra e, Action a) -> CommandForm {
    return {l, e, a, type_width(c - base)};
  };
  if (c >= 110 && c <= 114) return typed(110, Locator::AttributeI16, Extra::None, Action::SetField);
  if (c >= 120 && c <= 124) return typed(120, Locator::AttributeI16, Extra::ElementIndex, Action::SetElement);
  if (c >= 130 && c <= 134) return typed(130, Locator::AttributeI16, Extra::None, Action::Push);
  if (c == 140) return {Locator::AttributeI16, Extra::None, Action::SetBytes, 1};
  if (c == 141 || c == 142) return {Locator::AttributeI16, Extra::N, Action::PushN, c == 141 ? 4 : 8};
  if (c == 150) return {Locator::None, Extra::None, Action::ScreenSet, 0};
  if (c >= 160 && c <= 164) return typed(160, Locator::Offset, Extra::None, Action::SetValue);
  if (c >= 170 && c <= 174) return typed(170, Locator::Offset, Extra::ElementIndex, Action::SetElement);
  if (c >= 180 && c <= 184) return typed(180, Locator::Offset, Extra::CountI16, Action::PushArray);
  if (c == 190) return {Locator::Offset, Extra::CountI16, Action::SetRaw, 0};
  if (c >= 200 && c <= 204) return typed(200, Locator::AttributeByte, Extra::None, Action::SetField);
  if (c >= 210 && c <= 214)
    return typed(210, Locator::AttributeByte, Extra::ElementIndex, Action::SetElement);
  if (c >= 220 && c <= 224) return typed(220, Locator::AttributeByte, Extra::None, Action::Push);
  if (c == 230) return {Locator::AttributeByte, Extra::None, Action::SetBytes, 1};
  if (c == 231 || c == 232) return {Locator::AttributeByte, Extra::N, Action::PushN, c == 231 ? 4 : 8};
  if (c == 240) return {Locator::None, Extra::None, Action::ScreenSet, 0};
  // The default form carries Action::Invalid, so bytes in the gaps between ranges, such as 115,
  // are refused.
  return {};
}

// Entries are kept ordered by class, then attribute. Failed lookups are stored as well, so they
// are not repeated.
struct CacheEntry {
  std::int16_t cls;
  std::int16_t attribute;
  FieldLocator where;
};
std::vector<CacheEntry>& cache() {
  static std::vector<CacheEntry> entries;
  return entries;
}

// Positive numbers are looked up as schema attributes, zero and negative ones as locate records.
// Whatever is not found returns the default FieldLocator.
FieldLocator compute_locator(std::int16_t cls, std::int16_t a) {
  FieldLocator out;
  if (a > 0) {
    dblib::AttributeHold e(cls, a);
    if (!e) {
      e.forget();  // Kept as the locator always did: an entry not had is not released.
      return out;
    }
    const dblib::AttributeEntry entry = dblib::decode_attribute(e.get());
    // An absent attribute comes back as the zeroed entry past the used ones.
    if (entry.id == a) {
      const dblib::LocatorParts parts = dblib::split_locator(entry.locator);
      int count = 1;
      // A scalar keeps count 1; with two dimensions of 3 and 4 the count is 12. Dimensions past
      // the second are ignored.
      const int dims = std::min<int>(parts.dims, 2);
      if (dims >= 1) count *= entry.dim1;
      if (dims >= 2) count *= entry.dim2;
      out.offset = static_cast<std::int16_t>(parts.offset);
      out.count = static_cast<std::int16_t>(count);
    }
    return out;
  }
  std::uint8_t* l = dblib::DMGetLocate(cls, a);
  if (!l) return out;
  namespace s = dblib::schema;
  if (le::get_i16(l + s::kLocClassOff) == cls && le::get_i16(l + s::kLocLocateOff) == a) {
    out.offset = le::get_i16(l + s::kLocOffsetOff);
    out.count = le::get_i16(l + s::kLocCountOff);
  }
  // Unlocks on a mismatch too, since the record was obtained either way.
  dblib::DMUnlockLocate(cls, a);
  return out;
}

// Where the value bytes of one command go: the bytes at record + offset, or
// nowhere (offset -1) when they would leave the record.
struct Target {
  std::int32_t offset = -1;
  std::int32_t bytes = 0;
};

// Reads n value bytes into the record at the target, or drops them.
void read_values(DeltaStream* s, std::uint8_t* record, std::size_t record_length, std::int32_t offset,
                 std::int32_t n) {
  if (n <= 0) return;
  // The sign test has to come before the cast, because a negative offset would turn into a huge
  // unsigned value.
  const bool fits = record && offset >= 0 &&
                    static_cast<std::size_t>(offset) + static_cast<std::size_t>(n) <= record_length;
  if (fits) {
    ReadDeltaBytes(s, record + offset, static_cast<std::size_t>(n));
    return;
  }
  // Dropped values must still be consumed, or the next command would be read from the middle of
  // them. 600 bytes go in steps of 256, 256 and 88; a short read ends the loop.
  std::uint8_t sink[256];
  std::int32_t left = n;
  while (left > 0) {
    std::size_t take = std::min<std::size_t>(sizeof sink, static_cast<std::size_t>(left));
    if (ReadDeltaBytes(s, sink, take) != take) break;
    left -= static_cast<std::int32_t>(take);
  }
}

void reject(int command, const char* why) {
  dblib::log_line("ProcessNonRecordCommands(): command %d %s", command, why);
}

// Offset + length inside the record.
bool inside(std::int32_t offset, std::int64_t bytes, std::size_t record_length) {
  // The sum is taken in 64 bits so that a large offset and length cannot wrap and appear to fit.
  return offset >= 0 && bytes >= 0 &&
         static_cast<std::int64_t>(offset) + bytes <= static_cast<std::int64_t>(record_length);
}

// Fills a whole set of fields with one command: the screen record lists type, count and offset for
// each, and the values follow in that order without operands of their own. Command 150 has a
// two-byte set number, 240 a one-byte one.
void apply_screen_set(DeltaStream* s, int command, std::int16_t cls, std::uint8_t* record,
                      std::size_t record_length) {
  std::int16_t set = 0;
  if (command == 150) {
    if (!ReadDeltaI16(s, &set)) return;
  } else {
    std::uint8_t b = 0;
    if (!ReadDeltaU8(s, &b)) return;
    set = static_cast<std::int16_t>(b);
  }
  const std::int16_t screen = static_cast<std::int16_t>(cls + 10000);
  std::uint8_t* r = dblib::DMGetScreen(screen, set);
  if (!r) return;
  namespace sl = dblib::schema;
  // Clamped because the count indexes the fixed-size type, count and offset arrays of the screen
  // record.
  const int fields =
      std::clamp<int>(le::get_i16(r + sl::kScrFieldCountOff), 0, static_cast<int>(sl::kScrMaxFields));
  for (int j = 0; j < fields; ++j) {
    const int type = le::get_i16(r + sl::kScrValueTypeOff + 2 * j);
    const int width = type_width(type);
    if (width == 0) {
      dblib::log_line("Invalid type: set %d type %d", set, type);
      continue;
    }
    const std::int32_t count = le::get_i16(r + sl::kScrCountOff + 2 * j);
    const std::int32_t offset = le::get_i16(r + sl::kScrOffsetOff + 2 * j);
    const std::int32_t bytes = count * width;
    // Only logs; read_values makes its own bounds check and drops the bytes.
    if (record && !inside(offset, bytes, record_length)) reject(command, "outside the record");
    read_values(s, record, record_length, offset, bytes);
  }
  dblib::DMUnlockScreen(screen, set);
}

// One command (its byte already read). record null: values are dropped.
void apply_command(DeltaStream* s, int command, std::int16_t cls, std::uint8_t* record,
                   std::size_t record_length) {
  const CommandForm form = command_form(command);
  if (form.action == Action::Invalid) {
    dblib::log_line("ProcessNonRecordCommands(): invalid command %d",
                    static_cast<int>(static_cast<std::int8_t>(command)));
    return;
  }
  if (form.action == Action::ScreenSet) {
    apply_screen_set(s, command, cls, record, record_length);
    return;
  }
  FieldLocator where;
  if (form.locator == Locator::AttributeI16) {
    std::int16_t a = 0;
    if (!ReadDeltaI16(s, &a)) return;
    where = LocateAttribute(cls, a);
  } else if (form.locator == Locator::AttributeByte) {
    std::uint8_t b = 0;
    if (!ReadDeltaU8(s, &b)) return;
    where = LocateAttribute(cls, static_cast<std::int16_t>(b));
  } else {
    std::int16_t off = 0;
    if (!ReadDeltaI16(s, &off)) return;
    where = {off, 1};
  }
  // Starts as the schema's element count, or 1 for an offset locator; a CountI16 operand replaces
  // it.
  std::int32_t count = where.count;
  std::int32_t index = 0;
  std::int32_t n = 1;
  if (form.extra == Extra::CountI16) {
    std::int16_t v = 0;
    if (!ReadDeltaI16(s, &v)) return;
    count = v;
  } else if (form.extra == Extra::ElementIndex) {
    std::uint8_t b = 0;
    if (!ReadDeltaU8(s, &b)) return;
    index = b;
  } else if (form.extra == Extra::N) {
    std::int16_t v = 0;
    if (!ReadDeltaI16(s, &v)) return;
    n = v;
  }
  const int w = form.width;
  std::int32_t offset = where.offset;
  std::int32_t bytes = 0;
  bool ok = where.offset >= 0;
  switch (form.action) {
    case Action::SetField: bytes = count * w; break;
    case Action::SetBytes: bytes = count; break;
    case Action::SetRaw: bytes = count; break;
    case Action::SetValue: bytes = w; break;
    case Action::SetElement:
      bytes = w;
      // Attribute forms stay inside their field; offset forms only inside
      // the record (their element count is 1 by rule).
      ok = ok && index < 128 && (form.locator == Locator::Offset || index < count);
      // Command 122 with index 3 on a field at offset 40 writes 4 bytes at 40 + 3 * 4 = 52.
      offset += index * w;
      break;
    case Action::Push:
    case Action::PushArray:
    case Action::PushN: {
      if (form.action == Action::PushN)
        bytes = std::max<std::int32_t>(n, 0) * w;
      else
        bytes = w;
      const std::int32_t elements = form.action == Action::PushN ? std::max<std::int32_t>(n, 0) : 1;
      // The whole array must lie in the record, not just the new values, because the shift touches
      // all of it. An array of count 0 refuses a push.
      ok = ok && count >= 0 && elements <= count &&
           inside(offset, static_cast<std::int64_t>(count) * w, record_length);
      // Has to run before the values are read, since they overwrite the front elements.
      if (ok && record) ShiftArrayElements(command, record + offset, count, elements);
      break;
    }
    default: break;
  }
  if (bytes < 0) {
    // A negative count: nothing to read, nothing to write.
    if (record) reject(command, "with a negative count");
    return;
  }
  ok = ok && inside(offset, bytes, record_length);
  if (record && !ok) reject(command, "outside the record");
  // A refused command passes a null record, so its value bytes are still consumed and the stream
  // stays in step.
  read_values(s, ok ? record : nullptr, record_length, offset, bytes);
}

// The run of commands; 1 when any command byte was read.
int command_run(DeltaStream* s, std::int16_t cls, std::uint8_t* record, std::size_t record_length) {
  int changed = 0;
  for (;;) {
    int b = ReadDeltaByte(s);
    if (b < 0) break;
    if (IsDeltaItem(b)) {
      // The item byte is put back for the caller, which reads it as the start of the next item.
      UnreadDeltaByte(s);
      break;
    }
    // Set by any command byte, even one that is invalid or whose value is dropped.
    changed = 1;
    apply_command(s, b, cls, record, record_length);
  }
  return changed;
}

}  // namespace

int CommandValueWidth(int command) { return command_form(command).width; }

// Binary search over the cache. On a miss, low is the position that keeps the order, so the new
// entry goes in there. Once the cache holds kLocatorCacheSize entries, further misses are computed
// on each call.
FieldLocator LocateAttribute(std::int16_t cls, std::int16_t a) {
  std::vector<CacheEntry>& c = cache();
  int low = 0, high = static_cast<int>(c.size()) - 1;
  while (high >= low) {
    int mid = (low + high) / 2;
    const CacheEntry& e = c[static_cast<std::size_t>(mid)];
    if (e.cls > cls || (e.cls == cls && e.attribute > a)) {
      high = mid - 1;
    } else if (e.cls < cls || (e.cls == cls && e.attribute < a)) {
      low = mid + 1;
    } else {
      return e.where;
    }
  }
  const FieldLocator where = compute_locator(cls, a);
  if (static_cast<int>(c.size()) < kLocatorCacheSize) c.insert(c.begin() + low, CacheEntry{cls, a, where});
  return where;
}

// A cached locator stays as first computed, so a changed class layout is seen only after this
// call.
void ClearLocatorCache() { cache().clear(); }
int LocatorCacheCount() { return static_cast<int>(cache().size()); }

// Moves the first count - n elements up by n places. Command 141 with count 5 and n 2 moves 3 * 4
// = 12 bytes up by 8, freeing the first 8. With n equal to count nothing needs to move, as the new
// values cover the whole array.
void ShiftArrayElements(int command, std::uint8_t* field, int count, int n) {
  const int w = CommandValueWidth(command);
  if (!field || w <= 0 || n <= 0 || count <= n) return;
  std::memmove(field + static_cast<std::size_t>(n) * w, field, static_cast<std::size_t>(count - n) * w);
}

// Expects record to be locked by the caller and unlocks it on every path, so the pointer must not
// be used afterwards. Returns false only when the write was refused; a run with nothing to write
// returns true.
bool ProcessNonRecordCommands(std::int16_t* changed, DeltaStream* stream, std::int16_t cls,
                              dblib::ObjectNumber object, std::uint8_t* record,
                              const std::uint8_t* class_record) {
  const std::size_t length = class_record ? dblib::class_record_length(class_record) : 0;
  // An update whose last command the end of the file cuts short is not
  // applied at all: the record gets back what it held before the run.
  std::vector<std::uint8_t> before;
  if (record) before.assign(record, record + length);
  *changed = static_cast<std::int16_t>(command_run(stream, cls, record, length));
  bool stored = true;
  if (stream->cut_short) {
    if (record && length) std::memcpy(record, before.data(), length);
  } else if (*changed == 1 && record) {
    delta_run_state().unchanged = 0;
    // Derived fields come before the write so that the stored record already holds them.
    ComputeDerivedFields(cls, object, record, length);
    stored = flat_update_ops().WriteObjectRecord(object);
  }
  if (record) dblib::DMUnlockObject(object);
  return stored;
}

// Reads past a run without a record to change. The class must still be the right one, because
// field counts and screen layouts decide how many value bytes each command has.
int SkipNonRecordCommands(DeltaStream* stream, std::int16_t cls) {
  return command_run(stream, cls, nullptr, 0);
}

}  // namespace deltas
