#include "dblib/schema/schema_cache.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dblib/base/host_hooks.h"
#include "dblib/base/msg_log.h"
#include "dblib/base/profile.h"
#include "dblib/pool/chunk_guards.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/pool_seams.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/recfile/bt_ops.h"
#include "dblib/schema/schema_entries.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_layout.h"
#include "platform/dos/dos_clock.h"
#include "platform/dos/le_bytes.h"

namespace dblib {

using namespace schema;

namespace {

SchemaState g_state;
SchemaSeams g_seams;

// A temporary copy of a record to be written when no cached copy can take it.
constexpr std::int32_t kWriteTempId = -22;

// The smallest pool that holds one chunk header and one unit.
constexpr std::uint32_t kMinPoolBytes = 138 + 4 * 14;

std::uint16_t clamp16(std::uint32_t v) {
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(v, 0xFFFF));
}

std::uint16_t kind_cache(const char* var, std::uint32_t default_count, std::uint32_t record_bytes) {
  return clamp16(env_number(var, default_count) * record_bytes + 256);
}

bool is_locked(Chunk* c, std::int32_t id) {
  std::uint8_t* h = find_sub_chunk(c, id);
  return h && (sc_flags(h) & layout::kScLocked) != 0;
}

// Allocates a record's sub-chunk and locks it. memberimport's build first
// evicts one entry of its locked-chunk list before every attempt, and tries
// again quietly while an eviction still removes an entry.
std::uint8_t* alloc_locked(Chunk* c, std::int32_t id, std::uint16_t size) {
  PoolSeams& seams = pool_seams();
  if (profile_table().locked_chunk_list && seams.evict_locked_chunk) {
    LibrarySettings& s = library_settings();
    for (;;) {
      bool evicted = seams.evict_locked_chunk(c);
      std::int16_t saved = s.quiet_alloc;
      s.quiet_alloc = 1;
      std::uint8_t* p = alloc_chunk(c, id, size);
      s.quiet_alloc = saved;
      if (p) break;
      if (!evicted) return nullptr;
    }
  } else if (!alloc_chunk(c, id, size)) {
    return nullptr;
  }
  return lock_chunk(c, id);
}

void put_key(std::uint8_t* key, std::int16_t kind, std::int16_t number, std::int16_t subtype) {
  le::put_i16(key, kind);
  le::put_i16(key + 2, number);
  le::put_i16(key + 4, subtype);
}

std::int16_t read_record(std::uint8_t* buf, std::uint16_t size, std::int16_t kind, std::int16_t number,
                         std::int16_t subtype) {
  // The buffer is cleared first, so that a record shorter than the buffer
  // leaves zeros behind it rather than what the pool held before.
  std::memset(buf, 0, size);
  if (g_state.schema_slot < 0) return kBtStatusFileNotOpen;
  std::uint8_t key[kSchemaKeySize];
  put_key(key, kind, number, subtype);
  return bt_get_equal(g_state.schema_slot, 0, buf, size, key, sizeof key);
}

void make_absent_record(std::uint8_t* buf, std::uint16_t size, std::int16_t kind, std::int16_t number,
                        std::int16_t subtype) {
  std::memset(buf, 0, size);
  le::put_i16(buf + kRecKindOff, kind);
  le::put_i16(buf + kRecNumberOff, number);
  le::put_i16(buf + kRecSubtypeOff, subtype);
}

// The buffer a write goes through: the cached copy of the record (locked
// for the call) or a temporary sub-chunk; at least the kind's write size.
struct WriteBuffer {
  std::uint8_t* data = nullptr;
  std::int32_t id = 0;
  bool temporary = false;
};

WriteBuffer take_write_buffer(Chunk* c, SchemaId id, std::uint16_t write_size) {
  WriteBuffer w;
  if (find_sub_chunk(c, id)) {
    bool was_locked = is_locked(c, id);
    // The lock is kept for the caller only when the copy serves; otherwise
    // it is given back before a temporary buffer is taken.
    ChunkLock lock(c, id);
    std::uint8_t* p = lock.get();
    if (p && chunk_data_size(c, id) < write_size) {
      if (was_locked) {
        // A copy somebody holds is never moved under them.
        p = nullptr;
      } else {
        p = resize_sub_chunk(c, id, write_size);
        if (p && chunk_data_size(c, id) < write_size) p = nullptr;
      }
    }
    if (p) {
      lock.forget();
      w.data = p;
      w.id = id;
      return w;
    }
  }
  w.data = alloc_locked(c, kWriteTempId, write_size);
  w.id = kWriteTempId;
  w.temporary = true;
  return w;
}

void give_back(Chunk* c, const WriteBuffer& w) {
  if (!w.data) return;
  if (w.temporary)
    free_chunk(c, w.id);
  else
    unlock_chunk(c, w.id);
}

// Fills the write buffer: the schema's class word, a reserved 0, then the
// record (nothing moves when it is the cached copy itself).
void fill_write_buffer(const WriteBuffer& w, const std::uint8_t* record, std::uint16_t write_size) {
  le::put_i16(w.data + kRecClassOff, kSchemaClass);
  le::put_i16(w.data + kRecReservedOff, 0);
  std::memmove(w.data + kRecKindOff, record, write_size - kRecKindOff);
}

std::string key_text(std::int16_t kind, std::int16_t number, std::int16_t subtype) {
  return std::to_string(kind) + " " + std::to_string(number) + " " + std::to_string(subtype);
}

}  // namespace

SchemaState& schema_state() { return g_state; }
SchemaSeams& schema_seams() { return g_seams; }

void reset_schema_state() {
  g_state = SchemaState{};
  g_seams = SchemaSeams{};
}

std::uint32_t env_number(std::string_view name, std::uint32_t default_value) {
  // An empty setting is no setting, as in DOS.
  auto v = dos::get_env(name);
  if (!v || v->empty()) return default_value;
  // Read as a decimal number the way the C library does: leading blanks and
  // a sign, then digits; anything else ends the number.
  const std::string& s = *v;
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  std::uint32_t n = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    n = std::min<std::uint32_t>(n * 10 + (s[i] - '0'), 0xFFFF);
  return negative ? 0 : n;
}

std::uint16_t CacheSize(int cache) {
  switch (cache) {
    case 100:
      return static_cast<std::uint16_t>(std::max<std::uint32_t>(env_number("VKCH", 2048), kMinPoolBytes));
    case kKindType: return kind_cache("VKCT", 4, 108);
    case kKindClass: return kind_cache("VKCC", 5, 2002);
    case kKind9020: return kind_cache("VKCI", 3, 50);
    case kKind9030: return kind_cache("VKCA", 30, 12);
    case kKindScreen: return kind_cache("VKCS", 3, 562);
    case kKindLocate: return kind_cache("VKCL", 30, 76);
    default: return 0;
  }
}

std::uint8_t* DMGetSchema(std::int16_t kind, std::int16_t number, std::int16_t subtype) {
  Chunk* c = g_state.record_pool;
  if (!c) return nullptr;
  SchemaId id = dmSchemaType(kind, number, subtype);
  if (find_sub_chunk(c, id)) {
    std::uint8_t* p = lock_chunk(c, id);
    return p ? p + kKindView : nullptr;
  }
  std::uint16_t size = schema_read_size(kind);
  std::uint8_t* p = alloc_locked(c, id, size);
  if (!p) return nullptr;
  std::int16_t status = read_record(p, size, kind, number, subtype);
  if (status == kBtStatusDataBufferShort) {
    // Read again with the write size of the kind the short read found (at
    // least this kind's own), so the copy is backed by its full write size.
    std::uint16_t found = SchemaBufferSize(le::get_i16(p + kRecKindOff));
    size = std::max(found, size);
    p = alloc_locked(c, id, size);
    if (!p) return nullptr;
    status = read_record(p, size, kind, number, subtype);
  }
  if (status == kBtStatusKeyNotFound) {
    // An absent record is cached as a zero-filled one; later calls find it
    // without reading.
    make_absent_record(p, size, kind, number, subtype);
  } else if (status != kBtStatusOk) {
    // Nothing is cached: a zeroed copy written back would destroy the
    // stored record.
    free_chunk(c, id);
    ProcessError(kErrInternal, "DMGetSchema", 1,
                 key_text(kind, number, subtype) + " " + std::to_string(status));
    return nullptr;
  }
  return p + kKindView;
}

int DMUnlockSchema(std::int16_t kind, std::int16_t number, std::int16_t subtype) {
  Chunk* c = g_state.record_pool;
  if (!c) return 0;
  unlock_chunk(c, dmSchemaType(kind, number, subtype));
  return 1;
}

void DMFreeSchema(std::int16_t kind, std::int16_t number, std::int16_t subtype) {
  Chunk* c = g_state.record_pool;
  if (!c) return;
  // memberimport's build frees only screen and locate records.
  if (profile_table().frees_only_screens && kind != kKindScreen && kind != kKindLocate) return;
  free_chunk(c, dmSchemaType(kind, number, subtype));
}

int InsertSchemaRecord(const std::uint8_t* record) {
  Chunk* c = g_state.record_pool;
  if (!c || !record) return 0;
  std::int16_t kind = le::get_i16(record);
  SchemaId id = dmSchemaType(kind, le::get_i16(record + 2), le::get_i16(record + 4));
  std::uint16_t ws = SchemaBufferSize(kind);
  WriteBuffer w = take_write_buffer(c, id, ws);
  if (!w.data) return 0;
  fill_write_buffer(w, record, ws);
  std::int16_t status =
      g_state.schema_slot < 0 ? kBtStatusFileNotOpen : bt_insert(g_state.schema_slot, w.data, ws);
  give_back(c, w);
  return status == kBtStatusOk ? 1 : 0;
}

int UpdateSchemaRecord(const std::uint8_t* record) {
  Chunk* c = g_state.record_pool;
  if (!c || !record) return 0;
  std::int16_t kind = le::get_i16(record);
  std::int16_t number = le::get_i16(record + 2);
  std::int16_t subtype = le::get_i16(record + 4);
  SchemaId id = dmSchemaType(kind, number, subtype);
  std::uint16_t ws = SchemaBufferSize(kind);
  WriteBuffer w = take_write_buffer(c, id, ws);
  if (!w.data) return 0;
  std::uint8_t* pos = alloc_locked(c, kUpdateWorkId, 2002);
  if (!pos) {
    give_back(c, w);
    return 0;
  }
  std::int16_t status = read_record(pos, 2002, kind, number, subtype);
  free_chunk(c, kUpdateWorkId);
  if (status != kBtStatusOk) {
    give_back(c, w);
    return InsertSchemaRecord(record);
  }
  fill_write_buffer(w, record, ws);
  status = bt_update(g_state.schema_slot, w.data, ws);
  give_back(c, w);
  return status == kBtStatusOk ? 1 : 0;
}

// --- Typed accessors ----------------------------------------------------------------

namespace {
std::uint8_t* number_view(std::uint8_t* kind_word) {
  return kind_word ? kind_word + (kRecordView - kKindView) : nullptr;
}
}  // namespace

std::uint8_t* DMGetType(std::int16_t type, std::int16_t subtype) {
  return number_view(DMGetSchema(kKindType, type, subtype));
}
int DMUnlockType(std::int16_t type, std::int16_t subtype) { return DMUnlockSchema(kKindType, type, subtype); }

void DMFreeType(std::int16_t type, std::int16_t subtype) {
  Chunk* c = g_state.record_pool;
  if (!c) return;
  SchemaId id = dmSchemaType(kKindType, type, subtype);
  if (is_locked(c, id)) {
    // A locked TypeRecord stays: its holder (a directory override) keeps
    // using its address.
    if (profile_table().locked_chunk_list) {
      if (pool_seams().forget_locked_chunk) pool_seams().forget_locked_chunk(c, id);
    } else {
      log_line("DM: WARNING: DMFreeType(%d,%d): chunk is locked", type, subtype);
    }
    return;
  }
  free_chunk(c, id);
}

std::uint8_t* DMGetScreen(std::int16_t screen, std::int16_t map) {
  return number_view(DMGetSchema(kKindScreen, screen, map));
}
int DMUnlockScreen(std::int16_t screen, std::int16_t map) { return DMUnlockSchema(kKindScreen, screen, map); }
void DMFreeScreen(std::int16_t screen, std::int16_t map) { DMFreeSchema(kKindScreen, screen, map); }

std::uint8_t* DMGetLocate(std::int16_t cls, std::int16_t locate) {
  return number_view(DMGetSchema(kKindLocate, cls, locate));
}
int DMUnlockLocate(std::int16_t cls, std::int16_t locate) { return DMUnlockSchema(kKindLocate, cls, locate); }
void DMFreeLocate(std::int16_t cls, std::int16_t locate) { DMFreeSchema(kKindLocate, cls, locate); }

namespace {

// Logs a text refused for a TypeRecord field (it must fit with its NUL);
// true when it fits.
bool fits_type_field(const char* routine, std::int16_t type, std::int16_t subtype, const char* field,
                     std::string_view text, std::size_t field_size) {
  if (text.size() < field_size) return true;
  log_line("%s(%d,%d): %s of %zu characters refused: the field holds at most %zu", routine, type, subtype,
           field, text.size(), field_size - 1);
  return false;
}

}  // namespace

int DMSetType(std::int16_t type, std::int16_t subtype, std::string_view name, std::string_view path,
              std::int16_t value) {
  const bool name_fits = fits_type_field("DMSetType", type, subtype, "name", name, kTypNameSize);
  const bool path_fits = fits_type_field("DMSetType", type, subtype, "path", path, kTypPathSize);
  if (!name_fits || !path_fits) return 0;
  if (g_seams.close_class_files) g_seams.close_class_files();
  PurgeSchemaCache();
  std::uint8_t* t = DMGetType(type, subtype);
  if (!t) return 0;
  le::put_i16(t + kTypTypeOff, type);
  le::put_i16(t + kTypSubtypeOff, subtype);
  le::put_i16(t + kTypValueOff, value);
  put_field_text(t + kTypNameOff, kTypNameSize, name);
  put_field_text(t + kTypPathOff, kTypPathSize, path);
  return 1;
}

int DMSetTypePath(std::int16_t type, std::int16_t subtype, std::string_view path, std::size_t n) {
  std::string_view part = path.substr(0, std::min(n, path.size()));
  if (!fits_type_field("DMSetTypePath", type, subtype, "path", part, kTypPathSize)) return 0;
  TypeHold t(type, subtype);
  if (!t) {
    t.forget();
    return 0;
  }
  put_field_text(t.get() + kTypPathOff, kTypPathSize, part);
  return 1;
}

int PurgeSchemaCache() {
  Chunk* c = g_state.record_pool;
  if (!c) return 0;
  bool again = true;
  while (again) {
    again = false;
    for (std::uint8_t* h = first_sub_chunk(c); h; h = next_sub_chunk(c, h)) {
      std::int32_t id = sc_id(h);
      if (is_work_area_id(id)) continue;
      int code = dmSchemaSplit(id).kind_code;
      bool purgeable = code == 0 || code == 1 || code == 3 || code == 4 || code == 5;
      if (purgeable && !(sc_flags(h) & layout::kScLocked)) {
        free_chunk(c, id);
        again = true;
        break;
      }
    }
  }
  return 0;
}

}  // namespace dblib
