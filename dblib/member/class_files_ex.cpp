#include "dblib/member/class_files_ex.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "dblib/base/le_bytes.h"
#include "dblib/base/profile.h"
#include "dblib/flat/flat_file.h"
#include "dblib/member/attribute_path.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/object_instance.h"
#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_dump.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/recfile/bt_ops.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_id.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"

namespace dblib {

using namespace schema;

namespace {

std::int16_t class_of(const std::uint8_t* rec) { return get_i16(rec + kClsClassOff); }

int index_count_of(const std::uint8_t* rec) {
  return std::clamp<int>(class_index_count(rec), 0, static_cast<int>(kMaxIndexes));
}

std::int16_t first_index_id(const std::uint8_t* rec) { return get_i16(rec + kClsIndexesOff + kIdxIdOff); }

// The record-number attribute: its id, its offset in the record and the
// bytes the library moves for it (4 when its length is 4, else 2).
struct RecordNumber {
  std::int16_t id = 0;
  int offset = 0;
  int size = 0;
};

bool record_number_attribute(const std::uint8_t* rec, RecordNumber* out) {
  const std::int16_t id = get_i16(rec + kClsRecNumAttrOff);
  if (!is_record_number_attribute(id)) return false;
  const int n = std::clamp<int>(class_attribute_count(rec), 0, static_cast<int>(kMaxAttributes));
  for (int i = 0; i < n; ++i) {
    AttributeEntry a =
        decode_attribute(rec + kClsAttributesOff + static_cast<std::size_t>(i) * kAttributeEntrySize);
    if (a.id != id) continue;
    const LocatorParts l = split_locator(a.locator);
    out->id = id;
    out->offset = l.offset;
    out->size = l.length == 4 ? 4 : 2;
    return true;
  }
  return false;
}

// A class record read from the schema file (one made for a class the file
// lacks is zero-filled, without the schema's class word).
bool in_schema(const std::uint8_t* rec) { return get_i16(rec - kRecordView + kRecClassOff) == kSchemaClass; }

// Insert or Update of `length` bytes from the instance; a file that refuses
// that length gets the full record from a zero-padded copy, so that no byte
// past the instance is ever read. *used: the buffer the record manager got
// (it writes assigned numbers back into it).
std::int16_t store(int slot, bool insert, std::uint8_t* instance, std::uint16_t length, std::uint16_t full,
                   std::vector<std::uint8_t>* padded, std::uint8_t** used) {
  *used = instance;
  std::int16_t status = insert ? bt_insert(slot, instance, length) : bt_update(slot, instance, length);
  if (status != kBtStatusDataBufferShort || length >= full) return status;
  padded->assign(full, 0);
  std::memcpy(padded->data(), instance, length);
  *used = padded->data();
  return insert ? bt_insert(slot, padded->data(), full) : bt_update(slot, padded->data(), full);
}

}  // namespace

std::uint16_t variable_fixed_part(std::int16_t cls) {
  switch (cls) {
    case 5100:
    case 5150: return classspec_ex::kConfigFixedPart;
    case 4800: return classspec_ex::kClass4800FixedPart;
    case 5500: return classspec_ex::kClass5500FixedPart;
    default: return 0;
  }
}

std::size_t fill_class_create_spec_ex(const std::uint8_t* rec, std::uint8_t* def) {
  const std::size_t length = fill_class_create_spec(rec, def);
  if (const std::uint16_t fixed = variable_fixed_part(class_of(rec))) {
    put_u16(def + recmgr::filedef::kRecordLength, fixed);
    put_u16(def + recmgr::filedef::kFileFlags, classspec_ex::kVariableFileFlags);
  }
  return length;
}

int CreateClassFileEx(std::int16_t subtype, std::int16_t cls) {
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
  const bool known = rec && in_schema(rec);
  if (!known) {
    // No file is made for a class the schema does not have.
    result = kBtStatusFileNotOpen;
    ProcessError(kErrClassFileCreate, "CreateClassFileEx", 0,
                 std::to_string(cls) + " " + std::to_string(result));
  } else {
    const std::size_t length = fill_class_create_spec_ex(rec, def);
    if (Chunk* records = schema_state().record_pool) dump_chunks(records);
    const std::string name = ClassFileName(rec, subtype);
    result = length ? bt_create(name.c_str(), def, length) : recmgr::kStatusInvalidKeyCount;
    if (result != 0)
      ProcessError(kErrClassFileCreate, "CreateClassFileEx", 0, name + " " + std::to_string(result));
  }
  held.reset();
  // A class record nobody holds any more leaves the cache, without the log
  // line and the dumps of the fixed-length create.
  Chunk* records = schema_state().record_pool;
  if (known && records && chunk_lock_count(records, dmSchemaType(kKindClass, cls, 0)) == 0)
    DMForgetClass(cls);
  check_chunks(cache);
  free_chunk(cache, classspec::kWorkId);
  check_chunks(cache);
  return result;
}

namespace {
// In memberimport's profile every missing class file is made by the
// variable-length create, whichever routine first reaches it (a search as
// well as a write), as soon as this part of the library is linked in.
const bool g_creator_installed = (set_memberimport_class_file_creator(CreateClassFileEx), true);
}  // namespace

int ClassFileEx(const std::uint8_t* rec, std::int16_t subtype) {
  // A class the schema does not have has no file (none is made for it).
  if (!rec || !in_schema(rec)) return -1;
  return ClassFile(rec, subtype);
}

ObjectNumber DMWriteEx(ObjectNumber object) {
  if (object < 0) return -1;
  const std::int16_t subtype = GetObjectSubtype(object);
  const std::int16_t cls = DMObjectClass(object);
  std::uint8_t* instance = DMObjectInstance(object);
  if (!instance) return -1;
  const std::uint8_t* rec = DMGetClass(cls);
  ObjectNumber result = -1;
  if (rec && index_count_of(rec) > 0) {
    const int slot = ClassFileEx(rec, subtype);
    if (slot < 0) {
      // No record-manager file (a flat class is written by the update
      // program itself): nothing is written, never a call on a bad slot.
      ProcessError(kErrWrite, "DMWriteEx", 0, std::to_string(cls) + " " + std::to_string(slot));
    } else {
      Chunk* cache = schema_state().cache_pool;
      const std::uint16_t full = static_cast<std::uint16_t>(class_record_length(rec) + 4);
      const std::uint16_t usable = chunk_data_size(cache, object);
      const std::uint16_t length = std::min(usable, full);
      const std::int32_t position = FindObjectRecord(object, first_index_id(rec), 1, cls, rec, slot);
      RecordNumber rn;
      const bool numbered = record_number_attribute(rec, &rn) && 4 + rn.offset + rn.size <= length;
      std::vector<std::uint8_t> padded;
      std::uint8_t* used = instance;
      std::int16_t status;
      if (position < 0) {
        // 0 makes the record manager assign the next number.
        if (numbered) std::memset(instance + 4 + rn.offset, 0, static_cast<std::size_t>(rn.size));
        status = store(slot, true, instance, length, full, &padded, &used);
        if (status == kBtStatusOk) {
          SetObjectPosition(object, bt_position(slot));
          if (numbered) {
            const std::uint8_t* p = used + 4 + rn.offset;
            if (rn.size == 4)
              DMSetAttribute(object, {setpath::kLevel, rn.id},
                             AttributeValues::inline_integers(kSourceInt32, {get_i32(p)}));
            else
              DMSetAttribute(object, {setpath::kLevel, rn.id},
                             AttributeValues::inline_integers(kSourceInt16, {get_i16(p)}));
          }
        }
      } else {
        status = store(slot, false, instance, length, full, &padded, &used);
      }
      if (status != kBtStatusOk)
        ProcessError(kErrWrite, "DMWriteEx", 0, std::to_string(cls) + " " + std::to_string(status));
      else
        result = object;
    }
  }
  DMUnlockObject(object);
  DMReleaseClass(cls);
  return result;
}

}  // namespace dblib
