/*
 * Maps each class and subtype to its stored file and reads, writes and deletes objects' records
 * there. ClassFile is the way in: it answers from a table of files already in use and otherwise
 * goes through OpenClassFile, which opens the file or has it created from the class's index
 * definitions. write_object and DMDelete get a slot that way, let FindObjectRecord make the
 * object's record the current one, and then insert, update or delete through the slot. A stored
 * record is four leading bytes followed by the object's data, so attribute offsets are shifted by
 * 4 wherever a whole record is addressed. Closing a slot must also drop its table entries, or a
 * later lookup would return a dead slot.
 */
#include "dblib/objects/class_files.h"

#include "dblib/base/profile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "dblib/base/msg_log.h"
#include "dblib/flat/flat_file.h"
#include "dblib/objects/object_guards.h"
#include "dblib/objects/object_instance.h"
#include "dblib/pool/chunk_dump.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/recfile/bt_ops.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_id.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "platform/dos/le_bytes.h"

namespace dblib {

using namespace schema;

namespace {

std::vector<ClassFileEntry>& table() {
  // Entries stand in the order they were added, oldest first; ClassFile relies on this when it
  // makes room.
  static std::vector<ClassFileEntry> t;
  return t;
}

std::int16_t class_of(const std::uint8_t* rec) { return le::get_i16(rec + kClsClassOff); }
std::int16_t type_of(const std::uint8_t* rec) { return le::get_i16(rec + kClsTypeOff); }

std::int16_t resolve_subtype(const std::uint8_t* rec, std::int16_t subtype) {
  return subtype == -1 ? class_default_subtype(rec) : subtype;
}

IndexEntry index_at(const std::uint8_t* rec, int i) {
  return decode_index(rec + kClsIndexesOff + static_cast<std::size_t>(i) * kIndexEntrySize);
}

int index_count_of(const std::uint8_t* rec) {
  // The clamp keeps a damaged count from reading past the index array; a negative count becomes 0,
  // which writes and deletes take as nothing to do.
  return std::clamp<int>(class_index_count(rec), 0, static_cast<int>(kMaxIndexes));
}

// Finds the attribute that the record manager numbers by itself. False when the class names none,
// or names one its attribute list does not hold. The offset returned counts from the object's
// data, not from the start of the stored record.
bool record_number_attribute(const std::uint8_t* rec, RecordNumberField* out) {
  const std::int16_t id = le::get_i16(rec + kClsRecNumAttrOff);
  if (!is_record_number_attribute(id)) return false;
  const int n = std::clamp<int>(class_attribute_count(rec), 0, static_cast<int>(kMaxAttributes));
  for (int i = 0; i < n; ++i) {
    AttributeEntry a =
        decode_attribute(rec + kClsAttributesOff + static_cast<std::size_t>(i) * kAttributeEntrySize);
    if (a.id != id) continue;
    LocatorParts l = split_locator(a.locator);
    out->id = id;
    out->offset = l.offset;
    out->size = l.length == 4 ? 4 : 2;
    return true;
  }
  return false;
}

// Insert or Update of `length` bytes from the instance; a file that refuses
// that length gets the full record from a zero-padded copy, so that no byte
// past the instance is ever read. *used: the buffer the record manager got
// (it writes assigned numbers back into it).
std::int16_t store(int slot, bool insert, std::uint8_t* instance, std::uint16_t length, std::uint16_t full,
                   std::vector<std::uint8_t>* padded, std::uint8_t** used) {
  *used = instance;
  std::int16_t status = insert ? bt_insert(slot, instance, length) : bt_update(slot, instance, length);
  // Only a refusal for length is retried, and only if something was left out. With a file of
  // 60-byte records, an instance of 48 bytes is refused, then sent again as 60 bytes, the last 12
  // of them zero. A caller that already sends the full length gets its status back unchanged.
  if (status != kBtStatusDataBufferShort || length >= full) return status;
  padded->assign(full, 0);
  std::memcpy(padded->data(), instance, length);
  *used = padded->data();
  return insert ? bt_insert(slot, padded->data(), full) : bt_update(slot, padded->data(), full);
}

// The host's record buffer; without one the library reads into a buffer of
// its own, so that a record is still located (the host is told once per
// call by the "DMTEMP" message).
std::uint8_t* temp_buffer() {
  if (std::uint8_t* b = library_settings().dmTempBuffer) return b;
  DebugMessage("DMTEMP");
  static std::array<std::uint8_t, 2048> own;
  return own.data();
}
// Passed as the length of the host's buffer too, so that buffer must hold at least 2048 bytes.
constexpr std::uint16_t kTempBufferSize = 2048;

}  // namespace

const std::vector<ClassFileEntry>& class_file_table() { return table(); }
void clear_class_file_table() { table().clear(); }

bool class_in_schema(const std::uint8_t* rec) {
  // Reads in front of rec: it must point into a whole cached record, kRecordView bytes past its
  // start, and not to a copy of the visible part.
  return le::get_i16(rec - kRecordView + kRecClassOff) == kSchemaClass;
}

std::int16_t class_default_subtype(const std::uint8_t* rec) {
  return le::get_i16(rec + kClsDefaultSubtypeOff);
}

// Joins the type's path and the class's file name with nothing between them, so a path has to
// bring its own trailing separator. Schema-kind classes, and classes whose type record cannot be
// had, get the bare name: "short" becomes "short.btr".
std::string BuildClassFileName(const std::uint8_t* rec, std::int16_t subtype) {
  const std::int16_t cls = class_of(rec);
  subtype = resolve_subtype(rec, subtype);
  std::string name;
  if (!is_schema_kind_class(cls)) {
    const TypeHold t(type_of(rec), subtype);
    if (t) name = get_field_text(t.get() + kTypPathOff, kTypPathSize);
  }
  name += get_field_text(rec + kClsFileNameOff, kClsFileNameSize);
  // Kept as the stored files are named: a dot anywhere, in a directory
  // too, means no ".btr".
  if (name.find('.') == std::string::npos) name += ".btr";
  return name;
}

// Prefers the name under which the file is already open. Flat files have negative slots in the
// table, so their name is built anew.
std::string ClassFileName(const std::uint8_t* rec, std::int16_t subtype) {
  const std::int16_t cls = class_of(rec);
  const std::int16_t type = type_of(rec);
  subtype = resolve_subtype(rec, subtype);
  for (const ClassFileEntry& e : table())
    if (e.cls == cls && e.type == type && e.subtype == subtype && e.slot >= 0) return bt_slots()[e.slot].name;
  return BuildClassFileName(rec, subtype);
}

// Returns a record-manager slot (0 or more), -1 for failure, or a value below -1 for a flat file.
// The subtype is resolved before the lookup, so -1 and the default subtype given outright share
// one entry.
int ClassFile(const std::uint8_t* rec, std::int16_t subtype) {
  if (!rec) return -1;
  const std::int16_t cls = class_of(rec);
  const std::int16_t type = type_of(rec);
  subtype = resolve_subtype(rec, subtype);
  for (const ClassFileEntry& e : table())
    if (e.cls == cls && e.type == type && e.subtype == subtype) return e.slot;
  int slot = OpenClassFile(rec, subtype);
  // A failure is not entered in the table, so the next call tries the file again.
  if (slot == -1) return -1;
  auto& t = table();
  // The oldest entry makes room, but its file is not closed here; a later call for that class goes
  // back through OpenClassFile, where bt_find_file can still find the open file.
  if (t.size() >= static_cast<std::size_t>(kClassFileTableSize)) t.erase(t.begin());
  t.push_back({cls, type, subtype, static_cast<std::int16_t>(slot)});
  return slot;
}

namespace {
ClassFileCreator g_memberimport_creator = nullptr;
}

void set_memberimport_class_file_creator(ClassFileCreator creator) { g_memberimport_creator = creator; }

// The caller must hold the class record throughout: creating the file forgets a class nobody
// holds, and rec is read again afterwards to build the name.
int OpenClassFile(const std::uint8_t* rec, std::int16_t subtype) {
  const std::int16_t cls = class_of(rec);
  subtype = resolve_subtype(rec, subtype);
  std::string name = BuildClassFileName(rec, subtype);
  if (IsFlatClass(cls, subtype)) {
    int k = OpenFlatFile(cls, subtype, name);
    // OpenFlatFile counts from 1 and gives 0 for failure, hence k - 1.
    return k ? flat_table_slot(k - 1) : -1;
  }
  // The file may be open already, for another class stored under the same name or after its table
  // entry was dropped; the slot is then shared.
  int slot = bt_find_file(name.c_str());
  if (slot >= 0) return slot;
  std::int16_t status = 0;
  slot = bt_open(name.c_str(), &status);
  if (slot >= 0) return slot;
  const std::string values = name + " " + std::to_string(status);
  // Only a file the record manager does not find is created: creating over
  // a file that failed to open for another reason would wipe the class.
  if (status != kBtStatusFileNotFound) {
    ProcessError(kErrClassFileStillMissing, "OpenClassFile", 1, values);
    return -1;
  }
  ProcessError(kErrClassFileMissing, "OpenClassFile", 2, values);
  if (profile_table().variable_class_files && g_memberimport_creator)
    g_memberimport_creator(subtype, cls);
  else
    CreateClassFile(subtype, cls);
  // What the creator returned is not looked at; this second open decides whether there is a file.
  name = BuildClassFileName(rec, subtype);
  slot = bt_open(name.c_str(), &status);
  if (slot < 0)
    ProcessError(kErrClassFileStillMissing, "OpenClassFile", 1, name + " " + std::to_string(status));
  return slot < 0 ? -1 : slot;
}

// Removes every entry of the slot, since several classes can share one file. It also runs from the
// hook called when the record manager closes a slot.
void DropClassFileEntries(int slot) {
  auto& t = table();
  t.erase(std::remove_if(t.begin(), t.end(), [slot](const ClassFileEntry& e) { return e.slot == slot; }),
          t.end());
}

void CloseClassFiles() {
  // Searches from the start on each turn, because closing a file changes the table through the
  // closed-slot hook and would leave an iterator dangling. The entry is copied for the same
  // reason.
  for (;;) {
    auto& t = table();
    if (t.size() <= 1) return;
    auto it = std::find_if(t.begin(), t.end(), [](const ClassFileEntry& e) { return e.cls != kSchemaClass; });
    // Only schema-file entries left: they stay open.
    if (it == t.end()) return;
    const ClassFileEntry e = *it;
    if (e.slot < -1) {
      CloseFlatFile(e.cls, e.subtype);
    } else if (e.slot >= 0) {
      std::string name = bt_slots()[e.slot].name;
      bt_close(name.c_str());
    }
    // The close drops the slot's entries; make sure of it, so the loop ends.
    DropClassFileEntries(e.slot);
  }
}

// Fills def, which must have room for kMaxSpecSize bytes, and returns the length used, or 0 if the
// indexes have too many segments. A fixed_part of 0 gives a fixed-length file: a class record of
// 56 bytes makes records of 60. Any other value becomes the record length of a variable-length
// file, such as 48 for a class whose full record is 668.
std::size_t fill_class_create_spec(const std::uint8_t* rec, std::uint8_t* def, std::uint16_t fixed_part) {
  namespace fd = recmgr::filedef;
  namespace sd = recmgr::segdef;
  std::memset(def, 0, classspec::kMaxSpecSize);
  const int indexes = index_count_of(rec);
  le::put_u16(def + fd::kRecordLength,
              fixed_part ? fixed_part : static_cast<std::uint16_t>(class_record_length(rec) + 4));
  le::put_u16(def + fd::kPageSize, classspec::kPageSize);
  le::put_u16(def + fd::kKeyCount, static_cast<std::uint16_t>(indexes));
  le::put_u16(def + fd::kFileFlags, fixed_part ? classspec::kVariableFileFlags : classspec::kFileFlags);
  le::put_u16(def + fd::kPreallocate, classspec::kPrealloc);
  int n = 0;
  for (int i = 0; i < indexes; ++i) {
    IndexEntry e = index_at(rec, i);
    const int segments = std::min(e.segment_count(), static_cast<int>(kMaxSegments));
    for (int s = 0; s < segments; ++s) {
      if (n >= classspec::kMaxSegments) return 0;
      KeySegmentParts p = split_key_segment(e.segments[static_cast<std::size_t>(s)]);
      // Segment definitions lie one after another across all indexes, so the size of a definition
      // with n segments is also where segment n starts.
      std::uint8_t* seg = def + recmgr::file_def_size(n, false);
      std::uint16_t flags = sd::kFlagExtended | sd::kFlagModifiable;
      // A record-number segment never allows duplicates, even if its index is not marked unique.
      if (!e.unique() && !p.record_number) flags |= sd::kFlagDuplicates;
      if (s + 1 < segments) flags |= sd::kFlagSegmented;
      std::uint8_t type = recmgr::kTypeString;
      const bool integer = p.type == kAttrInteger || p.type == kAttrLong;
      // An integer attribute with several elements is keyed as text, not as a number.
      const bool characters = p.type == kAttrChar || (integer && p.element_count > 1);
      if (characters) {
        flags |= sd::kFlagCollating;
      } else if (p.type == kAttrFloat || p.type == kAttrDouble) {
        type = recmgr::kTypeFloat;
      } else if (integer) {
        type = p.record_number ? recmgr::kTypeAutoIncrement : recmgr::kTypeInteger;
      }
      // Key positions count from 1 and include the four leading bytes: data offset 0 is position
      // 5, offset 10 is position 15.
      le::put_u16(seg + sd::kPosition, static_cast<std::uint16_t>(p.offset + 5));
      le::put_u16(seg + sd::kLength, static_cast<std::uint16_t>(p.element_length * p.element_count));
      le::put_u16(seg + sd::kFlags, flags);
      seg[sd::kType] = type;
      ++n;
    }
  }
  return recmgr::file_def_size(n, false);
}

// Returns 0 when the file was made or the class needs none, otherwise a status. The definition is
// built in a work chunk with a fixed id in the cache pool; once that chunk is locked, every path
// must run to the end, where it is freed.
int create_class_file(std::int16_t subtype, std::int16_t cls, const ClassFileCreate& how) {
  if (is_fileless_class(cls)) return 0;
  Chunk* cache = schema_state().cache_pool;
  if (!cache) return kBtStatusFileNotOpen;
  check_chunks(cache);
  std::uint8_t* def = alloc_chunk(cache, classspec::kWorkId, classspec::kWorkSize);
  if (def) def = lock_chunk(cache, classspec::kWorkId);
  check_chunks(cache);
  if (!def) return kBtStatusFileNotOpen;
  int result = 0;
  ClassHold held(cls);
  const std::uint8_t* rec = held.get();
  const bool known = rec && (!how.schema_classes_only || class_in_schema(rec));
  if (!known) {
    result = kBtStatusFileNotOpen;
    // No file is made for a class the schema does not have.
    if (how.schema_classes_only)
      ProcessError(kErrClassFileCreate, how.routine, 0, std::to_string(cls) + " " + std::to_string(result));
  } else {
    const std::uint16_t fixed = how.fixed_part ? how.fixed_part(cls) : 0;
    const std::size_t length = fill_class_create_spec(rec, def, fixed);
    if (Chunk* records = schema_state().record_pool) dump_chunks(records);
    const std::string name = ClassFileName(rec, subtype);
    // A length of 0 means the definition did not fit, and nothing is created.
    result = length ? bt_create(name.c_str(), def, length) : recmgr::kStatusInvalidKeyCount;
    if (result != 0) ProcessError(kErrClassFileCreate, how.routine, 0, name + " " + std::to_string(result));
  }
  // This routine's own hold has to go first, or the lock count below could not show that nobody
  // else holds the class. rec must not be used from here on.
  held.reset();
  // A class record nobody holds any more leaves the cache.
  Chunk* records = schema_state().record_pool;
  if (known && records && chunk_lock_count(records, dmSchemaType(kKindClass, cls, 0)) == 0) {
    if (how.quiet_forget) {
      DMForgetClass(cls);
    } else {
      log_line("_Class %d not locked - getting rid of...", cls);
      dump_chunks(records);
      DMForgetClass(cls);
      dump_chunks(records);
    }
  }
  check_chunks(cache);
  free_chunk(cache, classspec::kWorkId);
  check_chunks(cache);
  return result;
}

int CreateClassFile(std::int16_t subtype, std::int16_t cls) {
  return create_class_file(subtype, cls, ClassFileCreate{"CreateClassFile", nullptr, false, false});
}

// The hold ends with the if statement, so it does not keep the class record in the cache after the
// creation. A class that is not found goes on with subtype 0.
int CreateClassFileOf(std::int16_t cls) {
  std::int16_t subtype = 0;
  if (const ClassHold rec(cls); rec) subtype = class_default_subtype(rec.get());
  return CreateClassFile(subtype, cls);
}

// Returns the position of the object's record, or -1. Mode 0 trusts a remembered position without
// touching the file; the other modes also make that record current. If no record has the key, mode
// 2 takes the nearest one below and mode 3 the nearest above.
std::int32_t FindObjectRecord(ObjectNumber object, std::int16_t index_id, int mode, std::int16_t cls,
                              const std::uint8_t* rec, int slot) {
  (void)cls;
  if (slot < 0 || !rec || object < 0) return -1;
  std::int32_t position = GetObjectPosition(object);
  if (position >= 0 && mode == 0) return position;
  std::uint8_t* buffer = temp_buffer();
  // The index entry and its record-manager key.
  int found = -1;
  for (int i = 0; i < index_count_of(rec) && found < 0; ++i)
    if (index_at(rec, i).id == index_id) found = i;
  if (found < 0) return -1;
  const IndexEntry entry = index_at(rec, found);
  const int key = entry.key_number();
  BtFileSlot& s = bt_slots()[slot];
  if (position >= 0) {
    // The slot already stands on this record in this key order, so no read is needed.
    if (s.record_position == position && s.key_of_position == key) return position;
    // A position the record manager no longer holds is not trusted: the
    // record is located by its key below.
    if (bt_get_direct(slot, key, buffer, kTempBufferSize, position) == kBtStatusOk) return position;
  }
  const ObjectHold held(object);
  std::uint8_t* data = held.get();
  if (!data) return -1;
  std::memset(s.key_buffer, 0, sizeof s.key_buffer);
  int at = 0;
  const std::size_t record_length = class_record_length(rec);
  // Packs the segments end to end, as the record manager compares them: a 10-byte segment followed
  // by a 2-byte one fills bytes 0 to 9 and 10 to 11. Bytes beyond the class's record length become
  // 0 instead of being read from the object, and the total stops at kMaxKeyBytes.
  for (int g = 0; g < std::min(entry.segment_count(), static_cast<int>(kMaxSegments)); ++g) {
    KeySegmentParts p = split_key_segment(entry.segments[static_cast<std::size_t>(g)]);
    int bytes = std::min(p.element_length * p.element_count, static_cast<int>(kMaxKeyBytes) - at);
    for (int b = 0; b < bytes; ++b) {
      std::size_t from = static_cast<std::size_t>(p.offset) + static_cast<std::size_t>(b);
      s.key_buffer[at + b] = from < record_length ? data[from] : 0;
    }
    at += std::max(bytes, 0);
  }
  std::int16_t status = bt_get_equal(slot, key, buffer, kTempBufferSize, s.key_buffer, kBtKeyBufferSize);
  const bool equal = status == kBtStatusOk;
  if (status != kBtStatusOk && mode == 2)
    status = bt_get_le(slot, key, buffer, kTempBufferSize, s.key_buffer, kBtKeyBufferSize);
  if (status != kBtStatusOk && mode == 3)
    status = bt_get_ge(slot, key, buffer, kTempBufferSize, s.key_buffer, kBtKeyBufferSize);
  if (status != kBtStatusOk) return -1;
  position = s.record_position;
  // Only a record the key names alone is the object's own: a nearest
  // record, or the first of the records an index with duplicates holds
  // under this key, is another object's, and its position is not this one's
  // (a later write would overwrite that record). A walk (modes 2 and 3)
  // still goes on from where the file now stands; a locate for a write or
  // a delete (modes 0 and 1) found no record of this object.
  if (!equal || !entry.unique()) return mode >= 2 ? position : -1;
  SetObjectPosition(object, position);
  RecordNumberField rn;
  // Takes over the number the stored record already has, so that an update writes it back
  // unchanged. The buffer has the four leading bytes and the data view does not.
  if (record_number_attribute(rec, &rn) && static_cast<std::size_t>(rn.offset + rn.size) <= record_length)
    std::memcpy(data + rn.offset, buffer + 4 + rn.offset, static_cast<std::size_t>(rn.size));
  return position;
}

// Returns the object, or -1 if nothing was written. It inserts when no record of the object is
// found and updates otherwise, so a new object with the unique key of a stored one replaces that
// record.
ObjectNumber write_object(ObjectNumber object, const ObjectWrite& how) {
  if (object < 0) return -1;
  const std::int16_t subtype = GetObjectSubtype(object);
  const std::int16_t cls = DMObjectClass(object);
  const ObjectHold instance_hold(object, ObjectHold::View::Instance);
  std::uint8_t* instance = instance_hold.get();
  if (!instance) return -1;
  const ClassHold held(cls);
  const std::uint8_t* rec = held.get();
  if (!rec || index_count_of(rec) <= 0) return -1;
  // A class the schema does not have has no file (none is made for it).
  const int slot = how.schema_classes_only && !class_in_schema(rec) ? -1 : ClassFile(rec, subtype);
  if (slot < 0) {
    // No record-manager file (or a flat class, which the update program
    // writes itself): nothing is written, never a call on a bad slot.
    ProcessError(kErrWrite, how.routine, 0, std::to_string(cls) + " " + std::to_string(slot));
    return -1;
  }
  const std::uint16_t full = static_cast<std::uint16_t>(class_record_length(rec) + 4);
  // With instance_bytes, the smaller of the two sizes is stored: for a full record of 668, an
  // instance of 1500 usable bytes stores 668 and a smaller one just what it has.
  const std::uint16_t length =
      how.instance_bytes ? std::min(chunk_data_size(schema_state().cache_pool, object), full) : full;
  // Mode 1, not 0: bt_update is given no position and works on the slot's current record, so the
  // record must really be current and not just remembered.
  const std::int32_t position = FindObjectRecord(object, index_at(rec, 0).id, 1, cls, rec, slot);
  RecordNumberField rn;
  // The number counts only if it lies wholly within the bytes sent. At offset 100 with size 4 it
  // needs a length of 108; in a shorter instance, clearing it would write past the end.
  const bool numbered = record_number_attribute(rec, &rn) && 4 + rn.offset + rn.size <= length;
  std::vector<std::uint8_t> padded;
  std::uint8_t* used = instance;
  std::int16_t status;
  if (position < 0) {
    // 0 makes the record manager assign the next number.
    if (numbered) std::memset(instance + 4 + rn.offset, 0, static_cast<std::size_t>(rn.size));
    status = store(slot, true, instance, length, full, &padded, &used);
    if (status == kBtStatusOk) {
      // Remembered so that the next write of this object updates this record instead of inserting
      // another.
      SetObjectPosition(object, bt_position(slot));
      if (numbered && how.numbered) how.numbered(object, rn, used + 4 + rn.offset);
    }
  } else {
    status = store(slot, false, instance, length, full, &padded, &used);
  }
  if (status != kBtStatusOk) {
    ProcessError(kErrWrite, how.routine, 0, std::to_string(cls) + " " + std::to_string(status));
    return -1;
  }
  return object;
}

ObjectNumber DMWrite(ObjectNumber object) {
  return write_object(object, ObjectWrite{"DMWrite", false, false, nullptr});
}

// Returns the object, or -1. The record is located in mode 1 because bt_delete removes whatever
// record the slot stands on; an object without a record of its own is reported as an error, and
// nothing is deleted.
ObjectNumber DMDelete(std::int16_t subtype, ObjectNumber object) {
  if (object < 0) return -1;
  const std::int16_t cls = DMObjectClass(object);
  const ClassHold held(cls);
  const std::uint8_t* rec = held.get();
  ObjectNumber result = -1;
  if (rec && index_count_of(rec) > 0) {
    const int slot = ClassFile(rec, subtype);
    std::int16_t status = -1;
    if (slot >= 0 && FindObjectRecord(object, index_at(rec, 0).id, 1, cls, rec, slot) >= 0)
      status = bt_delete(slot);
    if (status != kBtStatusOk)
      ProcessError(kErrDelete, "DMDelete", 0, std::to_string(cls) + " " + std::to_string(status));
    else
      result = object;
  }
  return result;
}

ObjectNumber DMDeleteObject(ObjectNumber object) { return DMDelete(GetObjectSubtype(object), object); }

}  // namespace dblib
