/*
 * Finds a class's record through one of its indexes and turns it into an object, giving back the
 * object's number or -1. The DMFind, DMFirst and DMNext families fill in defaults, and DMSearch
 * does the work. The class record yields the index and the file, the key is built in that file's
 * own key buffer, and the record is read into the given object's instance or into a shared work
 * area. The slot number decides whether the flat file code or the record manager reads. On success
 * the object table receives the class word, subtype and position of the record.
 */
#include "dblib/objects/search.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dblib/base/host_hooks.h"
#include "dblib/base/le_bytes.h"
#include "dblib/base/msg_log.h"
#include "dblib/base/profile.h"
#include "dblib/flat/flat_file.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/object_instance.h"
#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_guards.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/recfile/bt_ops.h"
#include "dblib/schema/key_compare.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_dump.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"

namespace dblib {

using namespace schema;

namespace {

// The "Cache" work area a record is read into when no object's instance
// takes it.
constexpr std::int32_t kSearchWorkId = -21;

std::uint16_t length_of(const std::uint8_t* rec) { return class_record_length(rec); }
std::uint16_t extra_of(const std::uint8_t* rec) { return get_u16(rec + kClsExtraLengthOff); }

// A text or an integer array has no number here and yields the integer field's default, 0.
double real_of(const KeyArg& a) {
  return a.kind == KeyArg::Kind::Real ? a.real : static_cast<double>(a.integer);
}
// A real is cut toward zero, so 2.9 gives 2. A text gives the code of its first character, so "A"
// gives 65, and the unsigned char keeps codes above 127 positive. An empty text or an integer
// array gives 0.
std::int32_t integer_of(const KeyArg& a) {
  if (a.kind == KeyArg::Kind::Integer) return a.integer;
  if (a.kind == KeyArg::Kind::Real) return static_cast<std::int32_t>(a.real);
  if (a.kind == KeyArg::Kind::Text) return a.text.empty() ? 0 : static_cast<unsigned char>(a.text[0]);
  return 0;
}

// The record manager's answer for a type, on the key in the slot's buffer.
std::int16_t record_manager_get(int type, int slot, int key, std::uint8_t* data, std::uint16_t length,
                                std::int32_t position) {
  std::uint8_t* kb = bt_slots()[slot].key_buffer;
  // Next and previous are absent because DMSearch must first restore the file's place for them. An
  // unlisted type gets the status of a missing key, which DMSearch does not report as an error.
  switch (type) {
    case kSearchEqual:
    case kSearchKeyBuffer: return bt_get_equal(slot, key, data, length, kb, kBtKeyBufferSize);
    case kSearchGreater: return bt_get_greater(slot, key, data, length, kb, kBtKeyBufferSize);
    case kSearchGreaterOrEqual: return bt_get_ge(slot, key, data, length, kb, kBtKeyBufferSize);
    case kSearchLess: return bt_get_less(slot, key, data, length, kb, kBtKeyBufferSize);
    case kSearchLessOrEqual: return bt_get_le(slot, key, data, length, kb, kBtKeyBufferSize);
    // These three are called without the key buffer, which is why DMSearch builds no key for them.
    case kSearchFirst: return bt_get_first(slot, key, data, length);
    case kSearchLast: return bt_get_last(slot, key, data, length);
    case kSearchDirect: return bt_get_direct(slot, key, data, length, position);
    default: return kBtStatusKeyNotFound;
  }
}

}  // namespace

// DMSearch puts this name at the head of its messages. A key buffer search makes the same record
// manager call as an equal search and shares its name.
const char* search_type_name(int type) {
  switch (type) {
    case kSearchEqual: return "DMFind";
    case kSearchNext: return "DMNext";
    case kSearchPrevious: return "DMPrev";
    case kSearchGreater: return "DMMore";
    case kSearchGreaterOrEqual: return "DMMoreEqual";
    case kSearchLess: return "DMLess";
    case kSearchLessOrEqual: return "DMLessEqual";
    case kSearchFirst: return "DMFirst";
    case kSearchLast: return "DMLast";
    case kSearchDirect: return "DMDirect";
    case kSearchKeyBuffer: return "DMFind";
    default: return "DMSearch";
  }
}

// The static is built on the first call and shared from then on, so a hook set through the
// returned reference stays in force for later searches.
SearchSeams& search_seams() {
  static SearchSeams seams;
  return seams;
}

// Lays the segments end to end and takes the values in order. For ten characters followed by a
// 16-bit integer, the values "FIRST" and 1 put the text in bytes 0 to 4, leave 5 to 9 zero, put
// the integer in 10 and 11, and give 12.
int assemble_search_key(const IndexEntry& entry, const std::vector<KeyArg>& keys, std::uint8_t* key) {
  std::memset(key, 0, kMaxKeyBytes);
  int at = 0;
  std::size_t next = 0;
  const int segments = std::min(entry.segment_count(), static_cast<int>(kMaxSegments));
  for (int s = 0; s < segments; ++s) {
    KeySegmentParts p = split_key_segment(entry.segments[static_cast<std::size_t>(s)]);
    // A segment is cut to the room left in the key. Once the key is full this gives 0 and the
    // remaining segments are skipped.
    const int bytes = std::min(p.element_length * p.element_count, static_cast<int>(kMaxKeyBytes) - at);
    if (bytes <= 0) continue;
    std::uint8_t* out = key + at;
    // The place advances before the skips below, so a segment without a value still takes its room
    // and the ones after it keep their offsets.
    at += bytes;
    if (p.type > kAttrDouble) continue;  // takes no argument
    if (next >= keys.size()) continue;   // missing values stay zero
    // The value is used up even when its kind does not suit the segment, so the later values still
    // meet their own segments.
    const KeyArg& a = keys[next++];
    switch (p.type) {
      case kAttrChar:
        if (p.element_count > 1) {
          std::string_view t = a.kind == KeyArg::Kind::Text ? a.text : std::string_view{};
          // The text is limited by its own length, the element count and the room left; the loop
          // then also ends it at an embedded zero byte.
          std::size_t n = std::min<std::size_t>({t.size(), p.element_count, static_cast<std::size_t>(bytes)});
          std::size_t len = 0;
          while (len < n && t[len] != '\0') ++len;
          if (len > 0) std::memcpy(out, t.data(), len);  // a value of another kind has no text
        } else {
          // Only the low byte counts, so 0x141 is stored as 0x41. A text works too, through its
          // first character.
          out[0] = static_cast<std::uint8_t>(integer_of(a) & 0xFF);
        }
        break;
      case kAttrInteger:
        if (p.element_count > 1) {
          // Any other kind of value leaves the array zero. The loop bound refuses half an element:
          // with 5 bytes of room, elements 0 and 1 are written and element 2 is not.
          if (a.kind == KeyArg::Kind::Integers && a.integers)
            for (int i = 0; i < p.element_count && 2 * i + 2 <= bytes; ++i)
              put_i16(out + 2 * i, a.integers[i]);
        } else if (bytes >= 2) {
          put_i16(out, static_cast<std::int16_t>(integer_of(a)));
        }
        break;
      case kAttrLong:
        if (bytes >= 4) put_i32(out, integer_of(a));
        break;
      case kAttrFloat:
        if (bytes >= 4) {
          float f = static_cast<float>(real_of(a));
          // The segment may start at an offset that is not aligned for a float, so the bytes are
          // copied instead of assigned through a pointer.
          std::memcpy(out, &f, 4);
        }
        break;
      case kAttrDouble:
        if (bytes >= 8) {
          double d = real_of(a);
          std::memcpy(out, &d, 8);
        }
        break;
      default: break;
    }
  }
  return at;
}

// The class, index, file and from object are settled before the key or a data buffer is touched.
// From then on the key sits in the file's shared buffer until the read, so no other search on that
// file may be placed in between.
ObjectNumber DMSearch(std::int16_t subtype, std::int16_t cls, std::int16_t index_id, int type,
                      ObjectNumber from, ObjectNumber into, const SearchArgs& args) {
  // memberimport's build checks for the research database first, and has
  // no trace and no class-word checks.
  const bool checks = profile_table().search_checks;
  // The hook runs before the class is held, and it takes the class before the subtype, the reverse
  // of this function's parameters.
  if (!checks && search_seams().before_search && !search_seams().before_search(cls, subtype)) return -1;
  if (checks && trace_listed("SchemaCache:102")) log_line("SEARCH %d %d %d", type, cls, index_id);
  const ClassHold held(cls);
  const std::uint8_t* rec = held.get();
  if (!rec) return -1;
  // The index among the class's used entries.
  int index = -1;
  // The clamp keeps the loop inside the record's index table whatever count the record carries. If
  // two entries share an id, the first one wins.
  const int count = std::clamp<int>(class_index_count(rec), 0, static_cast<int>(kMaxIndexes));
  for (int i = 0; i < count && index < 0; ++i)
    if (get_i16(rec + kClsIndexesOff + static_cast<std::size_t>(i) * kIndexEntrySize + kIdxIdOff) == index_id)
      index = i;
  if (index < 0) {
    DumpClass(cls);
    log_hex_dump(rec, static_cast<std::int32_t>(kClassRecordSize));
    ProcessError(kErrIndexNotDefined, "DMSearch", 1, std::to_string(cls) + " " + std::to_string(index_id));
    return -1;
  }
  // The place in the table is what FlatSearch is given, while the record manager gets the key
  // number stored in the entry itself.
  const IndexEntry entry =
      decode_index(rec + kClsIndexesOff + static_cast<std::size_t>(index) * kIndexEntrySize);
  const int slot = ClassFile(rec, subtype);
  if (slot == -1) return -1;
  // ClassFile packs three answers into one number: 0 and up is a record manager slot, -1 is
  // failure, and lower values are flat slots. So -2 stands for flat slot 0 and -3 for flat slot 1.
  const bool flat = slot < -1;
  const int flat_slot = flat ? -slot - 2 : -1;
  const std::string values_head =
      std::string(search_type_name(type)) + " " + std::to_string(cls) + " " + std::to_string(index_id);
  // Types 6 and 7 continue from an object: without one there is nowhere
  // to continue from.
  ObjectTableEntry from_entry;
  if ((type == kSearchNext || type == kSearchPrevious) &&
      (!ReadObjectEntry(from, &from_entry) || (from_entry.flags & objtab::kFlagFree))) {
    ProcessError(kErrSearch, "DMSearch", 0, values_head + " from " + std::to_string(from));
    return -1;
  }

  // The key, in the key buffer of the file.
  std::uint8_t* key = flat ? flat_slots()[flat_slot].key_buffer : bt_slots()[slot].key_buffer;
  if (type == kSearchKeyBuffer) {
    // A null key buffer leaves a key of zeros. Otherwise the index's key length is copied, capped
    // at 80 bytes, so the caller must supply at least that many.
    std::memset(key, 0, kMaxKeyBytes);
    if (args.key_buffer)
      std::memcpy(key, args.key_buffer, static_cast<std::size_t>(std::min(KeyLength(entry), 80)));
  } else if (type == kSearchEqual || (type >= kSearchGreater && type <= kSearchLessOrEqual)) {
    assemble_search_key(entry, args.keys, key);
  }

  // The data buffer: the into object's instance, or the work area.
  Chunk* cache = schema_state().cache_pool;
  const std::uint32_t stored = static_cast<std::uint32_t>(length_of(rec)) + 4;
  std::uint8_t* buffer = nullptr;
  std::uint32_t buffer_length = 0;
  ChunkLock into_lock;
  // The into object is filled in place only if the class has no extra length and the object
  // already has instance data. Otherwise the record goes to the work area and a new object is
  // reserved, so callers must use the returned number and not assume it equals into.
  if (cache && extra_of(rec) == 0 && into >= 0 && chunk_data_size(cache, into) > 0) {
    if (chunk_data_size(cache, into) < stored) resize_sub_chunk(cache, into, stored);
    // An instance that could not grow (reported by the resize) takes no
    // record: the search fails rather than write past it.
    if (chunk_data_size(cache, into) < stored) return -1;
    // The lock is taken after the resize, so the pointer and the length read next both describe
    // the resized chunk.
    into_lock = ChunkLock(cache, into);
    buffer = into_lock.get();
    if (buffer) buffer_length = chunk_data_size(cache, into);
  }
  const bool into_used = buffer != nullptr;
  if (!buffer && cache) {
    // The work area also has room for the extra length: a record length of 20 with 100 extra gives
    // 124 bytes.
    buffer_length = stored + extra_of(rec);
    if (alloc_chunk_units(cache, kSearchWorkId, buffer_length)) buffer = lock_chunk(cache, kSearchWorkId);
    // a found object's instance starts zero-filled, like every new one
    if (buffer) std::memset(buffer, 0, buffer_length);
  }
  if (!buffer) return -1;
  // The record manager takes a 16-bit length. A buffer of 70000 bytes is passed as 65535, where a
  // plain cast would wrap to 4464.
  const std::uint16_t data_length =
      static_cast<std::uint16_t>(std::min<std::uint32_t>(buffer_length, 0xFFFF));

  std::int16_t status = kBtStatusKeyNotFound;
  std::int32_t position = -1;
  if (flat) {
    status = static_cast<std::int16_t>(
        FlatSearch(flat_slot, type, from, entry, index, buffer, buffer_length, key, args.position));
    position = flat_slots()[flat_slot].current;
  } else {
    const int key_number = entry.key_number();
    if (type == kSearchNext || type == kSearchPrevious) {
      const BtFileSlot& s = bt_slots()[slot];
      const std::int32_t from_position = GetObjectPosition(from);
      // The file's current place serves only if it is the from object's record reached on this
      // same key, since next and previous follow the order of the key. Otherwise the record has to
      // be located again on this index.
      bool located =
          from_position >= 0 && s.record_position == from_position && s.key_of_position == key_number;
      if (!located)
        located = FindObjectRecord(from, index_id, type == kSearchNext ? 2 : 3, cls, rec, slot) >= 0;
      // A from object neither stored nor between stored records: the first
      // (or last) record follows (or precedes) it.
      if (type == kSearchNext)
        status = located ? bt_get_next(slot, key_number, buffer, data_length)
                         : bt_get_first(slot, key_number, buffer, data_length);
      else
        status = located ? bt_get_prev(slot, key_number, buffer, data_length)
                         : bt_get_last(slot, key_number, buffer, data_length);
    } else {
      status = record_manager_get(type, slot, key_number, buffer, data_length, args.position);
    }
    position = bt_slots()[slot].record_position;
    // A missing key and the end of the file are ordinary answers: they end in -1 without a
    // message.
    if (status != kBtStatusOk && status != kBtStatusKeyNotFound && status != kBtStatusEndOfFile)
      ProcessError(kErrSearch, "DMSearch", 0, values_head + " " + std::to_string(status));
  }

  ObjectNumber result = -1;
  bool work_kept = false;
  if (status == kBtStatusOk && !flat) {
    // A variable-length record shorter than the buffer leaves no bytes of
    // what the buffer held before behind it.
    const std::uint32_t got = bt_data_length(slot);
    // With 20 bytes read into a buffer of 24, bytes 20 to 23 are cleared.
    if (got < buffer_length) std::memset(buffer + got, 0, buffer_length - got);
  }
  if (status == kBtStatusOk) {
    // The object gets its class from the first word of the record, not from the cls argument.
    const std::int16_t class_word = get_i16(buffer);
    if (into_used) {
      result = into;
      SetObjectFound(into, class_word, subtype, position);
      // The found record is the object's now: its position is valid, so a
      // later write, next or previous uses it rather than a key that need
      // not be unique.
      SetObjectPosition(into, position);
      if (checks && flat && class_word < 100) {
        log_line("REAL Record has invalid class %d", class_word);
        DumpObjectPage(into / object_page_entries());
      }
    } else {
      result = DMReserveObject(class_word, subtype);
      if (result >= 0) {
        // The work area becomes the object's instance.
        free_chunk(cache, result);
        lock_cache_forget(cache, kSearchWorkId);
        if (std::uint8_t* h = find_sub_chunk(cache, kSearchWorkId)) set_sc_id(h, result);
        work_kept = true;
        SetObjectPosition(result, position);
        if (checks && flat && class_word < 100) {
          log_line("TEMP Record has invalid class %d", class_word);
          DumpObjectPage(result / object_page_entries());
        }
      }
    }
  }
  // Reached with nothing found, a failed read or no object to be had: the work area belongs to
  // nobody and is given back.
  if (!into_used && !work_kept) free_chunk(cache, kSearchWorkId);
  if (into_used) {
    // The into object's instance (the found object's when one was found).
    into_lock.reset();
  } else if (result >= 0) {
    // The work area, now the found object's instance.
    unlock_chunk(cache, result);
  }
  // The subtype is stored as it was passed in, -1 included.
  if (result >= 0) SetObjectSubtype(result, subtype);
  return result;
}

ObjectNumber DMSearchInto(std::int16_t cls, std::int16_t index_id, int type, ObjectNumber from,
                          ObjectNumber into, const SearchArgs& args) {
  return DMSearch(-1, cls, index_id, type, from, into, args);
}

ObjectNumber DMSearchNew(std::int16_t cls, std::int16_t index_id, int type, ObjectNumber from,
                         const SearchArgs& args) {
  return DMSearchInto(cls, index_id, type, from, -1, args);
}

// The texts are held as views, so they must live until the call returns; the search is finished
// with them by then.
ObjectNumber DMFind(std::int16_t cls, std::int16_t index_id, std::initializer_list<KeyArg> keys) {
  return DMSearchNew(cls, index_id, kSearchEqual, -1, SearchArgs{keys, -1, nullptr});
}

ObjectNumber DMFindObj(ObjectNumber into, std::int16_t cls, std::int16_t index_id,
                       std::initializer_list<KeyArg> keys) {
  return DMSearchInto(cls, index_id, kSearchEqual, -1, into, SearchArgs{keys, -1, nullptr});
}

ObjectNumber DMFirst(std::int16_t cls, std::int16_t index_id) {
  return DMSearchNew(cls, index_id, kSearchFirst, -1, {});
}

ObjectNumber DMFirstObj(ObjectNumber into, std::int16_t cls, std::int16_t index_id) {
  return DMSearchInto(cls, index_id, kSearchFirst, -1, into, {});
}

ObjectNumber DMFirstSub(std::int16_t subtype, std::int16_t cls, std::int16_t index_id) {
  return DMSearch(subtype, cls, index_id, kSearchFirst, -1, -1, {});
}

ObjectNumber DMFirstSubObj(std::int16_t subtype, ObjectNumber into, std::int16_t cls, std::int16_t index_id) {
  return DMSearch(subtype, cls, index_id, kSearchFirst, -1, into, {});
}

// A record found normally takes a newly reserved object, so walking 100 records this way reserves
// 100 objects.
ObjectNumber DMNext(ObjectNumber from, std::int16_t cls, std::int16_t index_id) {
  return DMSearchNew(cls, index_id, kSearchNext, from, {});
}

// In a record manager file, into may be the same object as from: the place of from is settled
// before the next record is read over its instance.
ObjectNumber DMNextObj(ObjectNumber into, ObjectNumber from, std::int16_t cls, std::int16_t index_id) {
  return DMSearchInto(cls, index_id, kSearchNext, from, into, {});
}

ObjectNumber DMNextSub(std::int16_t subtype, ObjectNumber from, std::int16_t cls, std::int16_t index_id) {
  return DMSearch(subtype, cls, index_id, kSearchNext, from, -1, {});
}

ObjectNumber DMNextSubObj(std::int16_t subtype, ObjectNumber into, ObjectNumber from, std::int16_t cls,
                          std::int16_t index_id) {
  return DMSearch(subtype, cls, index_id, kSearchNext, from, into, {});
}

// Takes the id of the class's first index entry and hands the ready-made key to DMSearch. A class
// without indexes gives -1 with no message from here.
ObjectNumber DMFindByKeySub(std::int16_t subtype, std::int16_t cls, const std::uint8_t* key) {
  const std::uint8_t* rec = DMGetClass(cls);
  std::int16_t first = 0;
  bool any = rec && class_index_count(rec) > 0;
  if (any) first = get_i16(rec + kClsIndexesOff + kIdxIdOff);
  // The id was copied out above because the record must not be read after this release; DMSearch
  // holds the class again for itself.
  DMReleaseClass(cls);
  if (!any) return -1;
  SearchArgs args;
  args.key_buffer = key;
  return DMSearch(subtype, cls, first, kSearchKeyBuffer, -1, -1, args);
}

ObjectNumber DMFindByKey(std::int16_t cls, const std::uint8_t* key) { return DMFindByKeySub(-1, cls, key); }

}  // namespace dblib
