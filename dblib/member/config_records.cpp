/*
 * Reads and writes keyed records that carry a block of payload bytes behind a fixed header. The
 * public routines differ only in the layout and key values they pass on; one shared reader and one
 * shared writer do the work. Reading searches by the full key and copies the payload out of the
 * object found, while writing builds a new object, fills in key and payload and stores it. Both
 * release their object before returning 1 for success or 0 for failure.
 */
#include "dblib/member/config_records.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dblib/base/profile.h"
#include "dblib/member/class_files_ex.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/object_guards.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/search.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_records.h"
#include "platform/dos/le_bytes.h"

namespace dblib {

using namespace configrec;

namespace {

// The layout of one of the two record forms.
struct Form {
  std::int16_t cls;
  std::size_t name_size;
  std::size_t payload_off;
  std::size_t payload_cap;
  bool short_form;
};

constexpr Form kConfigForm{kConfigClass, kNameSize, kPayloadOff, kPayloadCap, false};
constexpr Form kSetupForm{kSetupClass, kNameSize, kPayloadOff, kPayloadCap, false};
constexpr Form kShortForm{kShortClass, kShortNameSize, kShortPayloadOff, kShortPayloadCap, true};

// The values behind the name: the part, or the short form's three values.
struct KeyTail {
  std::int16_t part = 0;
  std::int32_t value1 = 0;
  std::int32_t value2 = 0;
  std::int16_t value3 = 0;
};

// The name as its key field holds it: at most `size` characters (up to
// the name's first NUL), filled out with NULs.
void name_field(std::string_view name, std::size_t size, std::uint8_t* field) {
  // Without a NUL, find gives npos and the size decides. A name that fills the field has no NUL
  // behind it.
  name = name.substr(0, std::min(name.find('\0'), size));
  std::memset(field, 0, size);
  std::memcpy(field, name.data(), name.size());
}

// The slot of the class's file (opened, or created, as the profile's
// writes would) and the class's record length; -1 when it cannot be had.
int class_slot(std::int16_t cls, std::size_t* record_length) {
  // The record is given back even when the get found nothing.
  ClassHold held(cls);
  *record_length = 0;
  if (!held) return -1;
  *record_length = class_record_length(held.get());
  return ClassFileEx(held.get(), -1);
}

// Payload bytes a record of the class can hold.
std::size_t payload_room(const Form& f, std::size_t record_length) {
  // The comparison comes first because the subtraction is unsigned: a record shorter than the
  // payload offset has room 0, not a huge number.
  return record_length > f.payload_off ? std::min(record_length - f.payload_off, f.payload_cap) : 0;
}

int read_record(const Form& f, std::int16_t kind, std::string_view name, const KeyTail& tail,
                std::uint8_t* buffer, std::uint16_t length) {
  // With no buffer the call only tells whether the record exists: nothing is copied, and a match
  // still returns 1.
  if (!buffer) length = 0;
  std::uint8_t field[kNameSize];
  name_field(name, f.name_size, field);
  std::size_t record_length = 0;
  const int slot = class_slot(f.cls, &record_length);
  if (slot == -1) return 0;
  // The search key is taken from the filled field, so it is cut just as write_record cuts the
  // stored name. It ends at the first NUL, or at the field's full size.
  const std::string_view name_key(reinterpret_cast<const char*>(field),
                                  std::find(field, field + f.name_size, 0) - field);
  SearchArgs args;
  args.keys = {KeyArg(kKeyText), KeyArg(static_cast<int>(kind)), KeyArg(name_key)};
  if (f.short_form) {
    args.keys.emplace_back(static_cast<int>(tail.value1));
    args.keys.emplace_back(static_cast<int>(tail.value2));
    args.keys.emplace_back(static_cast<int>(tail.value3));
  } else {
    args.keys.emplace_back(static_cast<int>(tail.part));
  }
  const ObjectNumber n = DMSearchNew(f.cls, f.cls, kSearchEqual, kNoObject, args);
  // On no match the caller's buffer stays untouched.
  if (n < 0) return 0;
  // What the stored record holds of the payload: a variable-length record
  // may end before the payload does.
  std::size_t held = payload_room(f, record_length);
  if (slot >= 0) {
    const std::size_t stored = bt_data_length(slot);
    // The 4 is the instance prefix in front of the record. With a payload offset of 44, end is 48:
    // a stored length of 60 leaves 12 payload bytes, and one of 40 leaves none.
    const std::size_t end = 4 + f.payload_off;
    held = std::min(held, stored > end ? stored - end : 0);
  }
  bool read = false;
  if (ObjectHold data(n); data) {
    const std::size_t copied = std::min<std::size_t>(length, held);
    if (copied) std::memcpy(buffer, data.get() + f.payload_off, copied);
    // The caller gets all the bytes asked for, without being told how many were stored: with
    // length 100 and 60 held, 60 are copied and 40 zeroed.
    if (length > copied) std::memset(buffer + copied, 0, length - copied);
    read = true;
  }
  // The hold ended with the if statement above, so the object is no longer held when it is
  // released.
  DMRelease(n);
  return read ? 1 : 0;
}

int write_record(const Form& f, std::int16_t kind, std::string_view name, const KeyTail& tail,
                 const std::uint8_t* payload, std::uint16_t length) {
  const bool member = profile_table().sized_config_objects;
  std::size_t capped = std::min<std::size_t>(length, f.payload_cap);
  ObjectNumber n;
  // The profile's flag picks both the way the object is made here and the write routine below.
  // Only the sized form counts the payload: prefix, header and the capped length, so 12 bytes
  // behind an offset of 44 ask for 60.
  if (!member)
    n = DMCreateObject(f.cls);
  else if (f.short_form)
    n = DMNewObject(f.cls);
  else
    n = DMNewObjectSized(f.cls, static_cast<std::uint32_t>(capped + 4 + f.payload_off), 0);
  if (n < 0) return 0;
  std::size_t record_length = 0;
  if (ClassHold held(f.cls); held) record_length = class_record_length(held.get());
  ObjectHold hold(n);
  std::uint8_t* data = hold.get();
  if (!data || record_length < f.payload_off) {
    // Reset by hand, since the destructor would run only after DMRelease.
    hold.reset();
    DMRelease(n);
    return 0;
  }
  // The whole field is cleared first, so no leftover bytes stand behind the key text.
  std::memset(data + kKeyTextOff, 0, kKeyTextSize);
  std::memcpy(data + kKeyTextOff, kKeyText.data(), kKeyText.size());
  le::put_i16(data + kKindOff, kind);
  name_field(name, f.name_size, data + kNameOff);
  if (f.short_form) {
    le::put_i32(data + kShortValue1Off, tail.value1);
    le::put_i32(data + kShortValue2Off, tail.value2);
    le::put_i16(data + kShortValue3Off, tail.value3);
  } else {
    le::put_i16(data + kPartOff, tail.part);
  }
  // This can only lower the count the object was sized with, so the copy stays within the size
  // asked for.
  capped = std::min(capped, payload_room(f, record_length));
  // A null payload still writes the record with its key; the payload bytes stay as the object's
  // creation left them.
  if (capped && payload) std::memcpy(data + f.payload_off, payload, capped);
  // The data pointer is not to be used after this; the object is written and released without a
  // hold.
  hold.reset();
  const ObjectNumber written = member ? DMWriteEx(n) : DMWrite(n);
  DMRelease(n);
  return written >= 0 ? 1 : 0;
}

// The values left at 0 here belong to the short form, and the form's flag keeps them from being
// read.
KeyTail part_tail(std::int16_t part) {
  KeyTail t;
  t.part = part;
  return t;
}

KeyTail short_tail(std::int32_t value1, std::int32_t value2, std::int16_t value3) {
  KeyTail t;
  t.value1 = value1;
  t.value2 = value2;
  t.value3 = value3;
  return t;
}

}  // namespace

int ReadConfigRecord(std::int16_t kind, std::string_view name, std::int16_t part, std::uint8_t* buffer,
                     std::uint16_t length) {
  return read_record(kConfigForm, kind, name, part_tail(part), buffer, length);
}

int WriteConfigRecord(std::int16_t kind, std::string_view name, std::int16_t part, const std::uint8_t* data,
                      std::uint16_t length) {
  return write_record(kConfigForm, kind, name, part_tail(part), data, length);
}

int ReadSetupRecord(std::int16_t kind, std::string_view name, std::int16_t part, std::uint8_t* buffer,
                    std::uint16_t length) {
  return read_record(kSetupForm, kind, name, part_tail(part), buffer, length);
}

int WriteSetupRecord(std::int16_t kind, std::string_view name, std::int16_t part, const std::uint8_t* data,
                     std::uint16_t length) {
  return write_record(kSetupForm, kind, name, part_tail(part), data, length);
}

int ReadShortRecord(std::int16_t kind, std::string_view name, std::int32_t value1, std::int32_t value2,
                    std::int16_t value3, std::uint8_t* buffer, std::uint16_t length) {
  return read_record(kShortForm, kind, name, short_tail(value1, value2, value3), buffer, length);
}

int WriteShortRecord(std::int16_t kind, std::string_view name, std::int32_t value1, std::int32_t value2,
                     std::int16_t value3, const std::uint8_t* data, std::uint16_t length) {
  return write_record(kShortForm, kind, name, short_tail(value1, value2, value3), data, length);
}

}  // namespace dblib
