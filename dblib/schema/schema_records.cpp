/*
 * Reads and edits class records in place in the schema cache. DMGetClass locks a record and hands
 * out its address; the index and attribute look-ups search the tables inside it and return
 * pointers into the same memory. Locks belong to the class record, not to an entry, so each
 * look-up that got the record must be paired with one release. Updates change the cached bytes
 * first, then store_class copies the whole record to a work area and passes that on to be inserted
 * or rewritten.
 */
#include "dblib/schema/schema_records.h"

#include <algorithm>
#include <cstring>

#include "dblib/base/msg_log.h"
#include "dblib/base/profile.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_layout.h"
#include "platform/dos/le_bytes.h"

namespace dblib {

using namespace schema;

namespace {

std::uint8_t* index_at(std::uint8_t* rec, int i) { return rec + kClsIndexesOff + kIndexEntrySize * i; }
std::uint8_t* attribute_at(std::uint8_t* rec, int i) {
  return rec + kClsAttributesOff + kAttributeEntrySize * i;
}

// Keeps the loops inside the entry tables whatever count is stored: for attributes, -3 counts as 0
// and 200 as 90.
int clamp_count(int n, std::size_t limit) { return std::clamp(n, 0, static_cast<int>(limit)); }

// Stores the class record through work area -21: the kind word, then the
// record with its subtype forced to 0.
int store_class(const std::uint8_t* rec, bool insert) {
  Chunk* c = schema_state().record_pool;
  if (!c || !rec) return 0;
  std::uint8_t* w = alloc_chunk(c, kClassWorkId, 2002);
  if (!w) return 0;
  lock_chunk(c, kClassWorkId);
  le::put_i16(w, kKindClass);
  // The source may lie in the same pool as the work area, so it has to stay in place during the
  // allocation; the update functions keep their ClassHold until the write has returned.
  std::memmove(w + 2, rec, kClassRecordSize);
  le::put_i16(w + 2 + kClsSubtypeOff, 0);
  int result = insert ? InsertSchemaRecord(w) : UpdateSchemaRecord(w);
  free_chunk(c, kClassWorkId);
  return result;
}

}  // namespace

int class_attribute_count(const std::uint8_t* rec) {
  return clamp_count(le::get_i16(rec + kClsAttrCountOff), kMaxAttributes);
}
int class_index_count(const std::uint8_t* rec) {
  return clamp_count(le::get_i16(rec + kClsIndexCountOff), kMaxIndexes);
}
std::uint16_t class_record_length(const std::uint8_t* rec) { return le::get_u16(rec + kClsRecordLengthOff); }

std::uint8_t* DMGetClass(std::int16_t cls) {
  // Class records are not shrunk to their used length: a shrunk copy could
  // not be written back (which always takes 2002 bytes) nor take a new
  // attribute entry.
  std::uint8_t* k = DMGetSchema(kKindClass, cls, 0);
  // Steps over the 2-byte kind word, so that offsets count from the number word.
  return k ? k + (kRecordView - kKindView) : nullptr;
}

std::uint8_t* DMLoadClass(std::int16_t cls) { return DMGetClass(cls); }

void DMReleaseClass(std::int16_t cls) {
  if (cls <= 0) return;
  DMUnlockSchema(kKindClass, cls, 0);
}

void DMDropClass(std::int16_t cls) {
  Chunk* c = schema_state().record_pool;
  if (!c) return;
  SchemaId id = dmSchemaType(kKindClass, cls, 0);
  if (chunk_lock_count(c, id) == 0) DMFreeSchema(kKindClass, cls, 0);
}

void DMForgetClass(std::int16_t cls) {
  ClassHold held(cls);
  std::uint8_t* rec = held.get();
  if (!rec) {
    held.forget();
    return;
  }
  // Counts and default subtype are taken before the releases, because rec is not to be read after
  // them. 12 attributes and 3 indexes make 15 releases.
  int releases = class_attribute_count(rec) + class_index_count(rec);
  std::int16_t default_subtype = le::get_i16(rec + kClsDefaultSubtypeOff);
  for (int i = 0; i < releases; ++i) DMReleaseClass(cls);
  if (schema_seams().forget_flat_class) schema_seams().forget_flat_class(cls, default_subtype);
  // The hold has to go first: DMDropClass leaves a record alone while its lock count is not 0.
  held.reset();
  DMDropClass(cls);
}

std::uint8_t* DMGetIndex(std::int16_t cls, std::int16_t index_id) {
  std::uint8_t* rec = DMGetClass(cls);
  if (!rec) return nullptr;
  int n = class_index_count(rec);
  for (int i = 0; i < n; ++i)
    if (le::get_i16(index_at(rec, i) + kIdxIdOff) == index_id) return index_at(rec, i);
  // Entry 20 would start at 36 + 20 * 44 = 916, on top of the first attribute.
  if (n >= static_cast<int>(kMaxIndexes)) return nullptr;
  // This clears the slot in the cached record itself and leaves the count alone, so a look-up of
  // another absent id returns the same slot.
  std::memset(index_at(rec, n), 0, kIndexEntrySize);
  return index_at(rec, n);
}

// The id is ignored, since an entry has no lock of its own; the same goes for the other entry
// releases.
void DMReleaseIndex(std::int16_t cls, std::int16_t) { DMReleaseClass(cls); }
void DMUnlockClass(std::int16_t cls, std::int16_t) { DMReleaseClass(cls); }

std::uint8_t* DMClassAttribute(std::int16_t cls, std::int16_t attribute_id) {
  std::uint8_t* rec = DMGetClass(cls);
  if (!rec) return nullptr;
  int n = class_attribute_count(rec);
  for (int i = 0; i < n; ++i)
    if (le::get_i16(attribute_at(rec, i) + kAttIdOff) == attribute_id) return attribute_at(rec, i);
  // Entry 90 would start at 916 + 90 * 12 = 1996, just past the record.
  if (n >= static_cast<int>(kMaxAttributes)) return nullptr;
  std::memset(attribute_at(rec, n), 0, kAttributeEntrySize);
  return attribute_at(rec, n);
}

void DMReleaseAttribute(std::int16_t cls, std::int16_t) { DMReleaseClass(cls); }
void DMUnlockClassEntry(std::int16_t cls, std::int16_t) { DMReleaseClass(cls); }

int DMUpdateIndex(std::int16_t cls, const IndexEntry& entry) {
  ClassHold held(cls);
  std::uint8_t* rec = held.get();
  if (!rec) {
    held.forget();
    return 0;
  }
  int n = class_index_count(rec);
  int at = -1;
  // Stops at the first match, so with duplicate ids only the first entry is replaced.
  for (int i = 0; i < n && at < 0; ++i)
    if (le::get_i16(index_at(rec, i) + kIdxIdOff) == entry.id) at = i;
  if (at < 0) {
    if (n >= static_cast<int>(kMaxIndexes)) {
      log_line(profile_table().texts.too_many_indexes, cls, entry.id, static_cast<int>(kMaxIndexes));
      return 0;
    }
    at = n;
    // The new entry becomes visible to look-ups through this count; a replacement leaves it
    // unchanged.
    le::put_i16(rec + kClsIndexCountOff, static_cast<std::int16_t>(n + 1));
  }
  encode_index(index_at(rec, at), entry);
  return DMWriteClass(rec);
}

int DMUpdateAttribute(std::int16_t cls, const AttributeEntry& entry) {
  ClassHold held(cls);
  std::uint8_t* rec = held.get();
  if (!rec) {
    held.forget();
    return 0;
  }
  int n = class_attribute_count(rec);
  int at = -1;
  for (int i = 0; i < n && at < 0; ++i)
    if (le::get_i16(attribute_at(rec, i) + kAttIdOff) == entry.id) at = i;
  if (at < 0) {
    if (n >= static_cast<int>(kMaxAttributes)) return 0;
    at = n;
    le::put_i16(rec + kClsAttrCountOff, static_cast<std::int16_t>(n + 1));
  }
  encode_attribute(attribute_at(rec, at), entry);
  // The class record also names its record-number attribute. Ids 10000 to 10999 update that field,
  // and the last one stored wins.
  if (is_record_number_attribute(entry.id)) le::put_i16(rec + kClsRecNumAttrOff, entry.id);
  return DMWriteClass(rec);
}

int DMInsertClass(const std::uint8_t* class_record) { return store_class(class_record, true); }
int DMWriteClass(const std::uint8_t* class_record) { return store_class(class_record, false); }

std::uint16_t ClassRecordSize(std::int16_t cls_or_kind) {
  // The kinds are positive numbers too, so they must be sorted out before the value is looked up
  // as a class.
  switch (cls_or_kind) {
    case kKindType:
    case kKindClass:
    case kKind9020:
    case kKind9030:
    case kKindScreen:
    case kKindLocate: return SchemaBufferSize(cls_or_kind);
    default: break;
  }
  if (cls_or_kind < 0) return 2048;
  ClassHold held(cls_or_kind);
  const std::uint8_t* rec = held.get();
  if (!rec) {
    held.forget();
    return 2048;
  }
  // Added in 32 bits because two 16-bit lengths can overflow: 65535 + 65535 + 4 would wrap to 2
  // and slip under the limit. Lengths 100 and 20 give 124.
  std::uint32_t n =
      static_cast<std::uint32_t>(class_record_length(rec)) + le::get_u16(rec + kClsExtraLengthOff) + 4;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(n, 2048));
}

}  // namespace dblib
