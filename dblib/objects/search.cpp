#include "dblib/objects/search.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dblib/base/host_hooks.h"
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
#include "platform/dos/le_bytes.h"

namespace dblib {

using namespace schema;

namespace {

// The "Cache" work area a record is read into when no object's instance
// takes it.
constexpr std::int32_t kSearchWorkId = -21;

std::uint16_t length_of(const std::uint8_t* rec) { return class_record_length(rec); }
std::uint16_t extra_of(const std::uint8_t* rec) { return le::get_u16(rec + kClsExtraLengthOff); }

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

int assemble_search_key(const IndexEntry& entry, const std::vector<KeyArg>& keys, std::uint8_t* key) {
  std::memset(key, 0, kMaxKeyBytes);
  int at = 0;
  std::size_t next = 0;
  const int segments = std::min(entry.segment_count(), static_cast<int>(kMaxSegments));
  for (int s = 0; s < segments; ++s) {
    KeySegmentParts p = split_key_segment(entry.segments[static_cast<std::size_t>(s)]);
    const int bytes = std::min(p.element_length * p.element_count, static_cast<int>(kMaxKeyBytes) - at);
    if (bytes <= 0) continue;
    std::uint8_t* out = key + at;
    at += bytes;
    if (p.type > kAttrDouble) continue;  // takes no argument
    if (next >= keys.size()) continue;   // missing values stay zero
    const KeyArg& a = keys[next++];
    switch (p.type) {
      case kAttrChar:
        if (p.element_count > 1) {
          std::string_view t = a.kind == KeyArg::Kind::Text ? a.text : std::string_view{};
          std::size_t n = std::min<std::size_t>({t.size(), p.element_count, static_cast<std::size_t>(bytes)});
          std::size_t len = 0;
          while (len < n && t[len] != '\0') ++len;
          if (len > 0) std::memcpy(out, t.data(), len);  // a value of another kind has no text
        } else {
          out[0] = static_cast<std::uint8_t>(integer_of(a) & 0xFF);
        }
        break;
      case kAttrInteger:
        if (p.element_count > 1) {
          if (a.kind == KeyArg::Kind::Integers && a.integers)
            for (int i = 0; i < p.element_count && 2 * i + 2 <= bytes; ++i)
              le::put_i16(out + 2 * i, a.integers[i]);
        } else if (bytes >= 2) {
          le::put_i16(out, static_cast<std::int16_t>(integer_of(a)));
        }
        break;
      case kAttrLong:
        if (bytes >= 4) le::put_i32(out, integer_of(a));
        break;
      case kAttrFloat:
        if (bytes >= 4) {
          float f = static_cast<float>(real_of(a));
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

namespace {

// One search: what it was asked and where it looks.
struct Search {
  std::int16_t subtype;
  std::int16_t cls;
  std::int16_t index_id;
  int type;
  ObjectNumber from;
  ObjectNumber into;
  const SearchArgs& args;
  bool checks;              // memberimport's build has no trace and no class-word checks
  const std::uint8_t* rec;  // the class record, held by the caller
  IndexEntry entry;         // the index searched
  int index;                // its position among the class's used entries
  int slot;                 // the class's file: a record-manager slot, or below -1 a flat one
  std::string values_head;  // how a report names the search
  bool flat() const { return slot < -1; }
  int flat_slot() const { return -slot - 2; }
};

// The position of the index among the class's used entries, or -1 (the
// class is dumped and the fault reported).
int index_position(std::int16_t cls, std::int16_t index_id, const std::uint8_t* rec) {
  const int count = std::clamp<int>(class_index_count(rec), 0, static_cast<int>(kMaxIndexes));
  for (int i = 0; i < count; ++i)
    if (le::get_i16(rec + kClsIndexesOff + static_cast<std::size_t>(i) * kIndexEntrySize + kIdxIdOff) ==
        index_id)
      return i;
  DumpClass(cls);
  log_hex_dump(rec, static_cast<std::int32_t>(kClassRecordSize));
  ProcessError(kErrIndexNotDefined, "DMSearch", 1, std::to_string(cls) + " " + std::to_string(index_id));
  return -1;
}

// Types 6 and 7 continue from an object: without one there is nowhere to
// continue from (reported).
bool has_start(const Search& q) {
  if (q.type != kSearchNext && q.type != kSearchPrevious) return true;
  ObjectTableEntry from_entry;
  if (ReadObjectEntry(q.from, &from_entry) && !(from_entry.flags & objtab::kFlagFree)) return true;
  ProcessError(kErrSearch, "DMSearch", 0, q.values_head + " from " + std::to_string(q.from));
  return false;
}

// The key the search looks for, in the key buffer of the file.
void place_search_key(const Search& q) {
  std::uint8_t* key = q.flat() ? flat_slots()[q.flat_slot()].key_buffer : bt_slots()[q.slot].key_buffer;
  if (q.type == kSearchKeyBuffer) {
    std::memset(key, 0, kMaxKeyBytes);
    if (q.args.key_buffer)
      std::memcpy(key, q.args.key_buffer, static_cast<std::size_t>(std::min(KeyLength(q.entry), 80)));
  } else if (q.type == kSearchEqual || (q.type >= kSearchGreater && q.type <= kSearchLessOrEqual)) {
    assemble_search_key(q.entry, q.args.keys, key);
  }
}

// The buffer a record is read into: the into object's instance (held by
// its lock), or the work area.
struct SearchBuffer {
  ChunkLock into_lock;
  std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  bool into_used = false;
};

// False when neither can take the record.
bool take_search_buffer(const Search& q, Chunk* cache, SearchBuffer* b) {
  const std::uint32_t stored = static_cast<std::uint32_t>(length_of(q.rec)) + 4;
  if (cache && extra_of(q.rec) == 0 && q.into >= 0 && chunk_data_size(cache, q.into) > 0) {
    if (chunk_data_size(cache, q.into) < stored) resize_sub_chunk(cache, q.into, stored);
    // An instance that could not grow (reported by the resize) takes no
    // record: the search fails rather than write past it.
    if (chunk_data_size(cache, q.into) < stored) return false;
    b->into_lock = ChunkLock(cache, q.into);
    b->data = b->into_lock.get();
    if (b->data) b->length = chunk_data_size(cache, q.into);
  }
  b->into_used = b->data != nullptr;
  if (!b->data && cache) {
    b->length = stored + extra_of(q.rec);
    if (alloc_chunk_units(cache, kSearchWorkId, b->length)) b->data = lock_chunk(cache, kSearchWorkId);
    // a found object's instance starts zero-filled, like every new one
    if (b->data) std::memset(b->data, 0, b->length);
  }
  return b->data != nullptr;
}

// The record manager's answer, and the position the file stands at after it.
std::int16_t read_from_record_manager(const Search& q, const SearchBuffer& b, std::int32_t* position) {
  const std::uint16_t data_length = static_cast<std::uint16_t>(std::min<std::uint32_t>(b.length, 0xFFFF));
  const int key_number = q.entry.key_number();
  std::int16_t status = kBtStatusKeyNotFound;
  if (q.type == kSearchNext || q.type == kSearchPrevious) {
    const BtFileSlot& s = bt_slots()[q.slot];
    const std::int32_t from_position = GetObjectPosition(q.from);
    bool located =
        from_position >= 0 && s.record_position == from_position && s.key_of_position == key_number;
    if (!located)
      located =
          FindObjectRecord(q.from, q.index_id, q.type == kSearchNext ? 2 : 3, q.cls, q.rec, q.slot) >= 0;
    // A from object neither stored nor between stored records: the first
    // (or last) record follows (or precedes) it.
    if (q.type == kSearchNext)
      status = located ? bt_get_next(q.slot, key_number, b.data, data_length)
                       : bt_get_first(q.slot, key_number, b.data, data_length);
    else
      status = located ? bt_get_prev(q.slot, key_number, b.data, data_length)
                       : bt_get_last(q.slot, key_number, b.data, data_length);
  } else {
    status = record_manager_get(q.type, q.slot, key_number, b.data, data_length, q.args.position);
  }
  *position = bt_slots()[q.slot].record_position;
  if (status != kBtStatusOk && status != kBtStatusKeyNotFound && status != kBtStatusEndOfFile)
    ProcessError(kErrSearch, "DMSearch", 0, q.values_head + " " + std::to_string(status));
  if (status == kBtStatusOk) {
    // A variable-length record shorter than the buffer leaves no bytes of
    // what the buffer held before behind it.
    const std::uint32_t got = bt_data_length(q.slot);
    if (got < b.length) std::memset(b.data + got, 0, b.length - got);
  }
  return status;
}

// The answer of the class's file, and the position it stands at after it.
std::int16_t read_search_record(const Search& q, const SearchBuffer& b, std::int32_t* position) {
  if (!q.flat()) return read_from_record_manager(q, b, position);
  std::uint8_t* key = flat_slots()[q.flat_slot()].key_buffer;
  const auto status = static_cast<std::int16_t>(
      FlatSearch(q.flat_slot(), q.type, q.from, q.entry, q.index, b.data, b.length, key, q.args.position));
  *position = flat_slots()[q.flat_slot()].current;
  return status;
}

void check_class_word(const Search& q, const char* buffer_name, std::int16_t class_word,
                      ObjectNumber object) {
  if (q.checks && q.flat() && class_word < 100) {
    log_line("%s Record has invalid class %d", buffer_name, class_word);
    DumpObjectPage(object / object_page_entries());
  }
}

// The found record in the into object's instance: the object's now.
ObjectNumber found_into(const Search& q, std::int16_t class_word, std::int32_t position) {
  SetObjectFound(q.into, class_word, q.subtype, position);
  // Its position is valid, so a later write, next or previous uses it
  // rather than a key that need not be unique.
  SetObjectPosition(q.into, position);
  check_class_word(q, "REAL", class_word, q.into);
  return q.into;
}

// The found record in the work area, which becomes a new object's
// instance (still locked); -1 when no object could be reserved.
ObjectNumber found_in_work_area(const Search& q, Chunk* cache, std::int16_t class_word,
                                std::int32_t position) {
  const ObjectNumber result = DMReserveObject(class_word, q.subtype);
  if (result < 0) return result;
  free_chunk(cache, result);
  lock_cache_forget(cache, kSearchWorkId);
  if (std::uint8_t* h = find_sub_chunk(cache, kSearchWorkId)) set_sc_id(h, result);
  SetObjectPosition(result, position);
  check_class_word(q, "TEMP", class_word, result);
  return result;
}

// The object that holds what was found, or -1; the buffer is given back
// either way (a work area that found nothing is freed).
ObjectNumber keep_found_record(const Search& q, Chunk* cache, std::int16_t status, std::int32_t position,
                               SearchBuffer& b) {
  ObjectNumber result = -1;
  if (status == kBtStatusOk) {
    const std::int16_t class_word = le::get_i16(b.data);
    result = b.into_used ? found_into(q, class_word, position)
                         : found_in_work_area(q, cache, class_word, position);
  }
  if (b.into_used) {
    // The into object's instance (the found object's when one was found).
    b.into_lock.reset();
  } else if (result >= 0) {
    // The work area, now the found object's instance.
    unlock_chunk(cache, result);
  } else {
    free_chunk(cache, kSearchWorkId);
  }
  return result;
}

}  // namespace

ObjectNumber DMSearch(std::int16_t subtype, std::int16_t cls, std::int16_t index_id, int type,
                      ObjectNumber from, ObjectNumber into, const SearchArgs& args) {
  // memberimport's build checks for the research database first, and has
  // no trace and no class-word checks.
  const bool checks = profile_table().search_checks;
  if (!checks && search_seams().before_search && !search_seams().before_search(cls, subtype)) return -1;
  if (checks && trace_listed("SchemaCache:102")) log_line("SEARCH %d %d %d", type, cls, index_id);
  const ClassHold held(cls);
  const std::uint8_t* rec = held.get();
  if (!rec) return -1;
  const int index = index_position(cls, index_id, rec);
  if (index < 0) return -1;
  const IndexEntry entry =
      decode_index(rec + kClsIndexesOff + static_cast<std::size_t>(index) * kIndexEntrySize);
  const int slot = ClassFile(rec, subtype);
  if (slot == -1) return -1;
  const Search q{
      subtype,
      cls,
      index_id,
      type,
      from,
      into,
      args,
      checks,
      rec,
      entry,
      index,
      slot,
      std::string(search_type_name(type)) + " " + std::to_string(cls) + " " + std::to_string(index_id)};
  if (!has_start(q)) return -1;
  place_search_key(q);

  Chunk* cache = schema_state().cache_pool;
  SearchBuffer buffer;
  if (!take_search_buffer(q, cache, &buffer)) return -1;
  std::int32_t position = -1;
  const std::int16_t status = read_search_record(q, buffer, &position);
  const ObjectNumber result = keep_found_record(q, cache, status, position, buffer);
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

ObjectNumber DMFindByKeySub(std::int16_t subtype, std::int16_t cls, const std::uint8_t* key) {
  std::int16_t first = 0;
  bool any = false;
  {
    const ClassHold held(cls);
    const std::uint8_t* rec = held.get();
    any = rec && class_index_count(rec) > 0;
    if (any) first = le::get_i16(rec + kClsIndexesOff + kIdxIdOff);
  }
  if (!any) return -1;
  SearchArgs args;
  args.key_buffer = key;
  return DMSearch(subtype, cls, first, kSearchKeyBuffer, -1, -1, args);
}

ObjectNumber DMFindByKey(std::int16_t cls, const std::uint8_t* key) { return DMFindByKeySub(-1, cls, key); }

}  // namespace dblib
