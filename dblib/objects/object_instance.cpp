#include "dblib/objects/object_instance.h"

#include <algorithm>
#include <cstring>

#include "dblib/base/host_hooks.h"
#include "dblib/base/msg_log.h"
#include "dblib/pool/chunk.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "platform/dos/le_bytes.h"

namespace dblib {

namespace {

// The record length of the class, or -1 (logged) when its class record
// cannot be had: not started, no memory, or a class the schema lacks.
int class_record_length_of(std::int16_t cls) {
  int length = -1;
  {
    const ClassHold held(cls);
    const std::uint8_t* rec = held.get();
    // A record the schema file lacks comes back zero-filled, without the
    // schema's class word in front of it.
    if (rec && le::get_i16(rec - schema::kRecordView + schema::kRecClassOff) == schema::kSchemaClass)
      length = class_record_length(rec);
  }
  if (length < 0) log_line("DMMakeObject(%d): no class record", cls);
  return length;
}

// Makes the instance of a taken number: zero-filled, class in the prefix.
void make_instance(ObjectNumber n, std::int16_t cls, std::uint32_t size) {
  Chunk* cache = schema_state().cache_pool;
  if (!cache) return;
  std::uint8_t* p = alloc_chunk_units(cache, n, size);
  if (!p) return;
  std::memset(p, 0, size);
  le::put_i16(p + objinst::kClassOff, cls);
  le::put_i16(p + objinst::kReservedOff, 0);
}

std::uint8_t* lock_instance(ObjectNumber number) {
  if (number < 0) return nullptr;
  ObjectTableEntry e;
  if (!ReadObjectEntry(number, &e) || (e.flags & objtab::kFlagFree)) {
    ProcessError(kErrObjectEntryFree, "DMObjectData", 0, std::to_string(number));
    return nullptr;
  }
  Chunk* cache = schema_state().cache_pool;
  std::uint8_t* p = cache ? lock_chunk(cache, number) : nullptr;
  if (!p) ProcessError(kErrObjectMissing, "DMObjectData", 0, std::to_string(number));
  return p;
}

}  // namespace

ObjectNumber DMMakeObject(std::int16_t cls, int mode) {
  (void)mode;  // every new instance is zero-filled
  int length = class_record_length_of(cls);
  if (length < 0) return kNoObject;
  ObjectNumber n = DMReserveObject(cls, -1);
  if (n < 0) return kNoObject;
  make_instance(n, cls, static_cast<std::uint32_t>(length) + objinst::kMadeExtra);
  return n;
}

ObjectNumber DMNewObject(std::int16_t cls) { return DMMakeObject(cls, 1); }
ObjectNumber DMCreateObject(std::int16_t cls) { return DMMakeObject(cls, 1); }

ObjectNumber DMNewObjectSized(std::int16_t cls, std::uint32_t size, int mode) {
  (void)mode;  // every new instance is zero-filled
  int length = class_record_length_of(cls);
  if (length < 0) return kNoObject;
  ObjectNumber n = DMReserveObject(cls, -1);
  if (n < 0) return kNoObject;
  make_instance(n, cls,
                std::max<std::uint32_t>(static_cast<std::uint32_t>(length) + objinst::kMadeExtra, size));
  return n;
}

void DMRelease(ObjectNumber number) {
  ObjectTableEntry e;
  if (!ReadObjectEntry(number, &e)) return;
  if (e.flags & objtab::kFlagFree) return;
  if (Chunk* cache = schema_state().cache_pool) free_chunk(cache, number);
  release_object_entry(number);
}

std::uint8_t* DMObjectData(ObjectNumber number) {
  std::uint8_t* p = lock_instance(number);
  return p ? p + objinst::kRecordOff : nullptr;
}

std::uint8_t* DMObjectInstance(ObjectNumber number) { return lock_instance(number); }

void DMUnlockObject(ObjectNumber number) {
  if (number < 0) return;
  if (Chunk* cache = schema_state().cache_pool) unlock_chunk(cache, number);
}

}  // namespace dblib
