// Selection of a class by SET_CLASS_INDEX, the copy of a flat class into
// deltas.zzz, and the record writes and deletes of the update (the rebuild
// is flat_rebuild.cpp, the sort index_sort.cpp).
#include "deltas/flat/flat_update.h"

#include <algorithm>
#include <cstring>

#include "dblib/base/error_codes.h"
#include "dblib/base/host_hooks.h"
#include "dblib/base/msg_log.h"
#include "dblib/flat/flat_file.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/object_guards.h"
#include "dblib/objects/object_instance.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/key_compare.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "deltas/flat/flat_update_state.h"
#include "deltas/flat/index_sort.h"
#include "deltas/screen/message_box.h"
#include "deltas/screen/screen_text.h"
#include "deltas/screen/support_line.h"
#include "platform/dos/dos_text.h"
#include "platform/dos/le_bytes.h"

namespace deltas {

namespace {

// Never destroyed: the schema records a selection holds are given back by
// EndClassSelection, never by a destructor running after the pools are gone.
UnDeltaState& g_state = *new UnDeltaState;
// With no hooks set, the run is not quiet, progress is not shown and a buffer failure opens the
// message box.
FlatUpdateHooks g_hooks;

// The two placeholders take the failure code and the byte count, in the order buffer_box passes
// them.
constexpr const char* kBufferBoxText =
    "** Buffer Allocation Code %d **\nThis process needs more conventional\nmemory than you currently have "
    "available.\n\n(Need at least %ld bytes more)\nPlease Re-Boot Now and make more memory\navailable before "
    "re-running this update.\nIf you are concerned or need help making\nmore memory available, please "
    "call:\n";

// The key buffer may not exceed what one chunk can address.
constexpr std::uint32_t kMaxKeyBufferKb = 900;

std::int16_t object_subtype(dblib::ObjectNumber object) { return dblib::GetObjectSubtype(object); }

// Records of the selected flat class, and of any listed flat class, never
// go to the record manager.
bool object_is_flat(const UnDeltaState& s, dblib::ObjectNumber object) {
  std::int16_t cls = dblib::DMObjectClass(object);
  // An object without a class counts as not flat, which sends its write to DMWrite.
  if (cls < 0) return false;
  // A listed flat class counts even when it is not the selected one. WriteObjectRecord then
  // refuses the object in selected_flat_object instead of passing it to the record manager.
  return (s.flat_flag && cls == s.cls) || dblib::IsFlatClass(cls, object_subtype(object)) != 0;
}

// The ".dat" record an object found stands for was deleted by this run
// (its slot may hold a new record since).
bool deleted_from_dat(const UnDeltaState& s, std::int32_t slot) {
  return slot >= 0 && static_cast<std::size_t>(slot) < s.deleted_from_dat.size() &&
         s.deleted_from_dat[static_cast<std::size_t>(slot)];
}

// Takes the working counts from the header the first time a record of the
// class is written or deleted.
void lazy_start(UnDeltaState& s) {
  // -1 means the counts are not taken yet. Later calls must leave them alone, since by then they
  // include added and deleted records.
  if (s.working_slots == -1) {
    s.working_slots = s.header_slots;
    s.working_free = s.header_free;
  }
}

// The slot a flat object's record is in (its record number in the
// class's stored file), -1 for a new object.
std::int32_t object_slot(dblib::ObjectNumber object) { return dblib::GetObjectPosition(object); }

// The selected flat class accepts records of this object.
bool selected_flat_object(const UnDeltaState& s, dblib::ObjectNumber object, const char* routine) {
  std::int16_t cls = dblib::DMObjectClass(object);
  // header_slots is -1 after a failed copy and after a rebuild, so no record is accepted until a
  // class is selected again.
  if (s.flat_flag && s.work >= 0 && s.header_slots != -1 && cls == s.cls) return true;
  dblib::log_line("%s: object %ld of class %d is not in the flat class being updated", routine,
                  static_cast<long>(object), cls);
  return false;
}

// A ".dat" the process may not write, or whose directory it may not write
// (so that it cannot be replaced), is refused as a record-manager file in
// the same place is: its writes and deletes answer status 46 (reported
// like a refused DMWrite or DMDelete) and the file stays as it is.
bool dat_writable(const std::string& dat, const std::string& fresh) {
  std::string dir = fresh.substr(0, fresh.size() - std::string(kFlatNewFile).size());
  if (dir.empty()) dir = ".";
  return dos::access(dat, dos::AccessTest::Write) == dos::kOk &&
         dos::access(dir, dos::AccessTest::Write) == dos::kOk;
}

bool refused_as_read_only(const UnDeltaState& s, int error, const char* routine) {
  if (s.dat_writable) return false;
  dblib::ProcessError(error, routine, 0,
                      std::to_string(s.cls) + " " + std::to_string(dblib::kBtStatusAccessDenied));
  return true;
}

// The slot must be within slot_state, as it is not checked here. A slot that is already kept
// returns early and is not listed twice.
void mark_kept(UnDeltaState& s, std::int32_t slot) {
  if (s.slot_state[static_cast<std::size_t>(slot)] == SlotState::Kept) return;
  s.slot_state[static_cast<std::size_t>(slot)] = SlotState::Kept;
  if (s.keep_list && s.keep_count < kMaxFlatRecords)
    array_put(s.keep_list, s.keep_count++, static_cast<std::uint16_t>(slot));
}

// Reads the free list of the copy: every link a slot not seen before,
// exactly `header free` of them. False when it does not hold.
bool read_free_list(UnDeltaState& s) {
  std::int16_t at = s.free_head;
  int seen = 0;
  while (at != -1) {
    if (at < 0 || at >= s.header_slots || s.slot_state[static_cast<std::size_t>(at)] == SlotState::Free ||
        seen >= s.header_free)
      return false;
    s.slot_state[static_cast<std::size_t>(at)] = SlotState::Free;
    ++seen;
    std::uint8_t link[2];
    if (!read_at(s.work, at * stored_size(s), link, 2)) return false;
    at = le::get_i16(link);
  }
  return seen == s.header_free;
}

// Gives back the schema records the selection holds and the buffers of a
// flat class.
void release_selection(UnDeltaState& s) {
  s.type_record.reset();
  s.class_index.reset();
  s.class_record.reset();
  if (s.flat_flag) {
    if (s.header_slots != -1) {
      // Never rebuilt: the copy is dropped and the class's file stays as it was.
      dblib::log_line("SET_CLASS_INDEX: changes to class %d dropped (not rebuilt)", s.cls);
      close_and_remove_work_file(s);
      s.header_slots = -1;
    }
    FreeUnDeltaBuffers();
    s.users = 0;
  }
  s.flat_flag = 0;
  s.flat_slot = -1;
  s.data = -1;
  s.full_reported = false;
  s.keys = FlatKeys{};
  s.slot_state.clear();
  s.deleted_from_dat.clear();
  s.indexes.clear();
  s.cls = -1;
}

// A flat class of a new database has no ".dat" yet: it starts from a file
// of no records (the header and its empty index blocks). The file is
// written as deltas.xxx and renamed into place, so that a run killed
// meanwhile leaves no file or a whole one.
bool create_empty_flat_file(const UnDeltaState& s, const std::string& dat) {
  std::uint8_t header[dblib::flat::kHeaderSize];
  dblib::encode_flat_header(header, class_flat_header(s, 0, 0, 0, -1));
  const std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
  if (dos::write_file(s.fresh_name, bytes) == dos::kOk && dos::rename_synced(s.fresh_name, dat) == dos::kOk) {
    dblib::log_line("SET_CLASS_INDEX: %s created empty", dat.c_str());
    return true;
  }
  dos::remove(s.fresh_name);
  dblib::log_line("SET_CLASS_INDEX: %s cannot be created", dat.c_str());
  return false;
}

void buffer_box(int code, std::uint32_t bytes) {
  std::string format = std::string(kBufferBoxText) + kSupportLine;
  MsgBoxColor(kBoxShowWait, format.c_str(), 4, 4, 14, {code, static_cast<long>(bytes)});
}

// Copies the record area of the class's ".dat" into deltas.zzz.
int copy_into_work_file(UnDeltaState& s, const std::string& class_file) {
  if (dos::create(kFlatWorkFile, &s.work) != dos::kOk) {
    s.work = -1;
    dblib::log_line("Open tempfile (%s): failed", class_file.c_str());
    return kFlatWorkFileFailed;
  }
  const dblib::FlatFileHeader& h = dblib::flat_slots()[s.flat_slot].header;
  const std::size_t size = static_cast<std::size_t>(stored_size(s));
  for (std::int32_t n = 0; n < s.header_slots; ++n) {
    if (!read_at(s.data, dblib::flat_record_offset(h, n), s.record_buffer, size)) {
      dblib::log_line("error reading data file %s", s.dat_name.c_str());
      close_and_remove_work_file(s);
      return kFlatCopyFailed;
    }
    if (!write_at(s.work, n * stored_size(s), s.record_buffer, size)) {
      dblib::log_line("error creating data file copy");
      close_and_remove_work_file(s);
      return kFlatCopyFailed;
    }
    put_flat_keys(s.keys, n, s.record_buffer);
    if ((n + 1) % 50 == 0 && !quiet_mode())
      flat_progress("Rebuilding", dos::format("Making Copy of Database... %d", n + 1));
  }
  if (!read_free_list(s)) {
    dblib::log_line("free list of %s is damaged", s.dat_name.c_str());
    close_and_remove_work_file(s);
    return kFlatCopyFailed;
  }
  for (std::int32_t n = 0; n < s.header_slots; ++n)
    if (s.slot_state[static_cast<std::size_t>(n)] == SlotState::Free) drop_flat_keys(s.keys, n);
  return kFlatOk;
}

}  // namespace

UnDeltaState& undelta_state() { return g_state; }
FlatUpdateHooks& flat_update_hooks() { return g_hooks; }

bool quiet_mode() { return g_hooks.quiet && g_hooks.quiet(); }

void flat_progress(const char* action, const std::string& description) {
  if (quiet_mode() || !g_hooks.progress) return;
  g_hooks.progress(action, description);
}

std::uint16_t array_get(const std::uint8_t* a, int i) {
  return le::get_u16(a + 2 * static_cast<std::size_t>(i));
}
void array_put(std::uint8_t* a, int i, std::uint16_t v) {
  le::put_u16(a + 2 * static_cast<std::size_t>(i), v);
}

dblib::FlatFileHeader class_flat_header(const UnDeltaState& s, std::int16_t slots, std::int16_t free,
                                        std::int16_t active, std::int16_t free_head) {
  dblib::FlatFileHeader h;
  h.slots = slots;
  h.free = free;
  h.active = active;
  h.free_head = free_head;
  h.record_length = s.record_length;
  h.index_count = static_cast<std::int16_t>(s.indexes.size());
  // The header has room for a fixed number of key lengths, so the loop stops at whichever is
  // smaller.
  for (std::size_t i = 0; i < s.indexes.size() && i < h.key_lengths.size(); ++i)
    h.key_lengths[i] = static_cast<std::int16_t>(dblib::KeyLength(s.indexes[i]));
  // Computed last, because the position of the record area follows from the fields filled in
  // above.
  h.record_area = static_cast<std::int32_t>(dblib::flat_expected_record_area(h));
  return h;
}

// The file is removed only if this state has it open, so a second call does nothing.
void close_and_remove_work_file(UnDeltaState& s) {
  if (s.work >= 0) {
    dos::close(s.work);
    s.work = -1;
    dos::remove(kFlatWorkFile);
  }
}

// A read that ends early is a failure, so callers do not work on a partly filled buffer. A handle
// of -1 fails without a seek.
bool read_at(dos::Handle h, std::int64_t offset, void* buf, std::size_t n) {
  std::size_t got = 0;
  return h >= 0 && dos::seek(h, offset, dos::Whence::Begin, nullptr) == dos::kOk &&
         dos::read(h, buf, n, &got) == dos::kOk && got == n;
}

// Writing at the slot just past the last record is how the copy grows.
bool write_at(dos::Handle h, std::int64_t offset, const void* buf, std::size_t n) {
  return h >= 0 && dos::seek(h, offset, dos::Whence::Begin, nullptr) == dos::kOk &&
         dos::write(h, buf, n, nullptr) == dos::kOk;
}

void InitUnDeltaState() {
  UnDeltaState& s = g_state;
  if (s.users == 0) {
    s.data = s.work = s.fresh = -1;
    s.keep_count = 0;
    s.key_length = -1;
    s.all_keys = nullptr;
    s.all_keys_size = 0;
    s.spin_count = 0;
    s.spin_phase = 0;
  }
  ++s.users;
}

// Answers 0 when the needed buffers are there, otherwise the number of the step that failed, with
// 7 for the key block. On failure nothing stays allocated.
int AllocateUnDeltaBuffers(int n, int /*records_per_run*/) {
  UnDeltaState& s = g_state;
  FreeUnDeltaBuffers();
  // Two bytes for each record number. The clamp keeps the size above zero and within the record
  // limit.
  const std::uint32_t array_bytes = 2 * static_cast<std::uint32_t>(std::clamp(n, 1, kMaxFlatRecords));
  int code = 0;
  std::uint32_t needed = 0;
  struct Step {
    std::uint8_t** buffer;
    std::uint32_t bytes;
    int code;
  };
  const Step steps[] = {{&s.first_order, array_bytes, 1},  {&s.index_order, array_bytes, 2},
                        {&s.position_map, array_bytes, 3}, {&s.record_buffer, 2048, 4},
                        {&s.secondary, array_bytes, 5},    {&s.keep_list, array_bytes, 6}};
  for (const Step& step : steps) {
    *step.buffer = dblib::get_chunk_memory(step.bytes);
    if (*step.buffer) continue;
    // The only buffer the update can do without: the rebuild tests for it before filling it.
    if (step.code == 5) {
      dblib::log_line("NOTICE: Not able to maintain secondary NAME sort");
      continue;
    }
    code = step.code;
    needed = step.bytes;
    break;
  }
  if (code == 0) {
    // The setting is in kilobytes: 60 gives 61440 bytes, 0 is raised to 1 and 5000 is cut to 900.
    std::uint32_t kb = std::clamp<std::uint32_t>(dblib::env_number("VKKBS", 60), 1, kMaxKeyBufferKb);
    s.key_block = dblib::get_chunk_memory(kb * 1024);
    if (!s.key_block) {
      // The second try replaces kb, so the size recorded below is that of the block really
      // obtained, and a failure reports this second size.
      kb = std::clamp<std::uint32_t>(dblib::env_number("VKMKB", 35), 1, kMaxKeyBufferKb);
      s.key_block = dblib::get_chunk_memory(kb * 1024);
    }
    if (s.key_block) {
      s.key_block_size = kb * 1024;
    } else {
      code = 7;
      needed = kb * 1024;
    }
  }
  if (code == 0) return 0;
  // The buffers obtained before the failing step go back before the failure is reported.
  FreeUnDeltaBuffers();
  dblib::log_line("AllocateUnDeltaBuffers(): ret=%d, needed=%ld", code, static_cast<long>(needed));
  // A hook takes the place of the box, which otherwise waits for the user.
  if (g_hooks.buffer_failure)
    g_hooks.buffer_failure(code, needed);
  else
    buffer_box(code, needed);
  return code;
}

// May be called repeatedly: pointers are cleared as they are released, and null ones are skipped.
void FreeUnDeltaBuffers() {
  UnDeltaState& s = g_state;
  if (s.key_chunk) {
    dblib::free_all_sub_chunks(s.key_chunk);
    s.key_chunk = nullptr;
  }
  s.all_keys = nullptr;
  for (std::uint8_t** b : {&s.first_order, &s.index_order, &s.position_map, &s.record_buffer, &s.secondary,
                           &s.keep_list, &s.key_block}) {
    if (*b) dblib::release_chunk_memory(*b);
    *b = nullptr;
  }
  s.key_block_size = 0;
  s.keep_count = 0;
}

int SetClassIndex(dos::Handle delta, std::int16_t* cls, std::int16_t* index_id, std::int16_t* mode) {
  std::uint8_t item[6] = {};
  std::size_t got = 0;
  if (dos::read(delta, item, sizeof item, &got) != dos::kOk || got != sizeof item) {
    InitUnDeltaState();
    release_selection(g_state);
    dblib::log_line("SET_CLASS_INDEX: item cut short by the end of the delta file");
    if (cls) *cls = -1;
    if (index_id) *index_id = -1;
    if (mode) *mode = 0;
    return kFlatOk;
  }
  std::int16_t c = le::get_i16(item), id = le::get_i16(item + 2), m = le::get_i16(item + 4);
  if (cls) *cls = c;
  if (mode) *mode = m;
  return SelectClassIndex(c, id, m, index_id);
}

int SelectClassIndex(std::int16_t cls, std::int16_t index_id, std::int16_t mode, std::int16_t* index_id_out) {
  UnDeltaState& s = g_state;
  InitUnDeltaState();
  release_selection(s);
  if (index_id_out) *index_id_out = index_id;

  dblib::ClassHold held(cls);
  const std::uint8_t* rec = held.get();
  if (!rec) {
    held.forget();  // Kept as the selection always did: a class record not had is not released.
    dblib::log_line("SET_CLASS_INDEX: class %d index %d mode %d: no such class", cls, index_id, mode);
    return kFlatOk;
  }
  s.cls = cls;
  s.class_record = std::move(held);
  const int index_count =
      std::min<int>(dblib::class_index_count(rec), static_cast<int>(dblib::schema::kMaxIndexes));
  for (int i = 0; i < index_count; ++i)
    s.indexes.push_back(dblib::decode_index(rec + dblib::schema::kClsIndexesOff +
                                            static_cast<std::size_t>(i) * dblib::schema::kIndexEntrySize));
  if (index_id == -1 && !s.indexes.empty()) index_id = s.indexes.front().id;
  if (index_id_out) *index_id_out = index_id;
  s.index_id = index_id;
  s.record_length = dblib::class_record_length(rec);
  s.type = le::get_i16(rec + dblib::schema::kClsTypeOff);
  s.type_subtype = le::get_i16(rec + dblib::schema::kClsDefaultSubtypeOff);
  // DMGetIndex keeps the class record locked whatever it answers.
  s.class_index = dblib::IndexHold(cls, index_id);
  s.type_record = dblib::TypeHold(s.type, s.type_subtype);
  // Kept as the selection always did: a TypeRecord not had is not unlocked.
  if (!s.type_record) s.type_record.forget();
  const std::string dir = s.type_record ? dblib::decode_type(s.type_record.get()).path : std::string();

  int slot = dblib::FlatFileSlotOf(cls, -1);
  if (!slot) slot = dblib::FlatFileSlotOf(cls, 0);
  const bool listed = dblib::IsFlatClass(cls, -1) || dblib::IsFlatClass(cls, 0);
  const std::string class_file = dblib::BuildClassFileName(rec, 0);
  s.fresh_name = dir.substr(0, 65) + kFlatNewFile;
  if (!slot && listed) {
    const std::string dat = dblib::flat_file_name(class_file);
    if (dos::access(dat, dos::AccessTest::Exists) == dos::kErrFileNotFound) create_empty_flat_file(s, dat);
    slot = dblib::OpenFlatFile(cls, 0, class_file);
  }

  dblib::log_line("SET_CLASS_INDEX: class %d index %d mode %d path %s", cls, index_id, mode, dir.c_str());
  if (!slot) {
    if (listed) {
      dblib::log_line("SET_CLASS_INDEX: flat file of class %d (%s) cannot be opened", cls,
                      dblib::flat_file_name(class_file).c_str());
      return kFlatCopyFailed;
    }
    s.flat_flag = 0;
    return kFlatOk;
  }

  s.flat_flag = 1;
  s.flat_slot = static_cast<std::int16_t>(slot - 1);
  const dblib::FlatFileSlot& fs = dblib::flat_slots()[s.flat_slot];
  s.dat_name = dblib::flat_file_name(dblib::BuildClassFileName(rec, fs.subtype));
  s.dat_writable = dat_writable(s.dat_name, s.fresh_name);
  if (!s.dat_writable)
    dblib::log_line("SET_CLASS_INDEX: %s cannot be written; its records stay as they are",
                    s.dat_name.c_str());
  if (fs.header.slots > kMaxFlatRecords || fs.header.record_length != s.record_length ||
      stored_size(s) > static_cast<std::int64_t>(dblib::flat::kMaxStoredRecord) ||
      fs.header.index_count != static_cast<std::int16_t>(s.indexes.size())) {
    dblib::log_line("SET_CLASS_INDEX: %s does not fit class %d (%d slots, record length %u, %d indexes)",
                    s.dat_name.c_str(), cls, fs.header.slots, fs.header.record_length, fs.header.index_count);
    return kFlatCopyFailed;
  }
  if (AllocateUnDeltaBuffers(kMaxFlatRecords, RecordsPerRun()) != 0) return kFlatBuffers;
  s.working_slots = -1;
  s.keep_count = 0;
  s.working_free = 0;
  s.header_slots = fs.header.slots;
  s.header_free = fs.header.free;
  s.free_head = fs.header.free_head;
  s.data = fs.file;
  s.slot_state.assign(kMaxFlatRecords, SlotState::Live);
  s.deleted_from_dat.assign(kMaxFlatRecords, false);
  start_flat_keys(s.keys, s.indexes, s.record_length, kMaxFlatRecords);
  int rc = copy_into_work_file(s, class_file);
  if (rc != kFlatOk) s.header_slots = -1;
  return rc;
}

dblib::ObjectNumber WriteObjectRecord(dblib::ObjectNumber object) {
  UnDeltaState& s = g_state;
  if (object == dblib::kNoObject) return dblib::kNoObject;
  if (!object_is_flat(s, object)) return dblib::DMWrite(object);
  if (!selected_flat_object(s, object, "WriteObjectRecord")) return dblib::kNoObject;
  if (refused_as_read_only(s, dblib::kErrWrite, "WriteObjectRecord")) return dblib::kNoObject;
  lazy_start(s);
  {
    const dblib::ObjectHold inst(object, dblib::ObjectHold::View::Instance);
    if (!inst) return dblib::kNoObject;
    std::memcpy(s.record_buffer, inst.get(), static_cast<std::size_t>(stored_size(s)));
  }

  std::int32_t n = object_slot(object);
  bool replaces = false;
  if (n == -1) {
    // A new record whose first-index key a live record holds takes its
    // place, as the record manager's DMWrite finds and updates it.
    n = flat_slot_of_first_key(s.keys, s.record_buffer);
    replaces = n != -1;
  } else if (n < 0 || n >= s.working_slots || s.slot_state[static_cast<std::size_t>(n)] == SlotState::Free ||
             deleted_from_dat(s, n)) {
    dblib::log_line("WriteObjectRecord: record %ld of class %d is not in use", static_cast<long>(n), s.cls);
    return dblib::kNoObject;
  }
  if (int index = flat_key_clash(s.keys, n, s.record_buffer); index >= 0) {
    dblib::log_line(
        "WriteObjectRecord: class %d: another record holds this key of unique index %d; not stored", s.cls,
        s.indexes[static_cast<std::size_t>(index)].id);
    return dblib::kNoObject;
  }
  if (n == -1) {
    if (s.free_head == -1) {
      if (s.working_slots >= kMaxFlatRecords) {
        // Said once per class; the delta processor counts the refusals.
        if (!s.full_reported)
          dblib::log_line("WriteObjectRecord: class %d holds %d records, no room for another", s.cls,
                          kMaxFlatRecords);
        s.full_reported = true;
        return dblib::kNoObject;
      }
      n = s.working_slots++;
    } else {
      n = s.free_head;
      std::uint8_t link[2];
      if (!read_at(s.work, n * stored_size(s), link, 2)) {
        dblib::log_line("WriteObjectRecord: cannot read %s", kFlatWorkFile);
        return dblib::kNoObject;
      }
      s.free_head = le::get_i16(link);
      --s.working_free;
    }
  }
  // The slot is taken before the write, so a failed write leaves no slot
  // both free and in use.
  mark_kept(s, n);
  put_flat_keys(s.keys, n, s.record_buffer);
  if (!write_at(s.work, n * stored_size(s), s.record_buffer, static_cast<std::size_t>(stored_size(s)))) {
    dblib::log_line("WriteObjectRecord: cannot write %s", kFlatWorkFile);
    return dblib::kNoObject;
  }
  // The object is that record now, as DMWrite binds it in the record
  // manager: a walk goes on from the record's place.
  if (replaces && !deleted_from_dat(s, n)) dblib::SetObjectPosition(object, n);
  return object;
}

dblib::ObjectNumber DeleteObjectRecord(dblib::ObjectNumber object) {
  UnDeltaState& s = g_state;
  if (!s.flat_flag) return dblib::DMDeleteObject(object);
  if (object == dblib::kNoObject || !selected_flat_object(s, object, "DeleteObjectRecord")) return -1;
  if (refused_as_read_only(s, dblib::kErrDelete, "DeleteObjectRecord")) return -1;
  lazy_start(s);
  std::int32_t p = object_slot(object);
  if (p == -1) return -1;
  if (p < 0 || p >= s.working_slots || s.slot_state[static_cast<std::size_t>(p)] == SlotState::Free ||
      deleted_from_dat(s, p)) {
    dblib::log_line("DeleteObjectRecord: record %ld of class %d is not in use", static_cast<long>(p), s.cls);
    return -1;
  }
  std::uint8_t link[2];
  le::put_i16(link, s.free_head);
  if (!write_at(s.work, p * stored_size(s), link, 2)) {
    dblib::log_line("DeleteObjectRecord: cannot write %s", kFlatWorkFile);
    return -1;
  }
  s.free_head = static_cast<std::int16_t>(p);
  ++s.working_free;
  s.slot_state[static_cast<std::size_t>(p)] = SlotState::Free;
  if (p < s.header_slots) s.deleted_from_dat[static_cast<std::size_t>(p)] = true;
  drop_flat_keys(s.keys, p);
  return object;
}

void KeepFlatRecord(dblib::ObjectNumber object) {
  UnDeltaState& s = g_state;
  if (!s.flat_flag || object == dblib::kNoObject || dblib::DMObjectClass(object) != s.cls ||
      s.header_slots == -1)
    return;
  lazy_start(s);
  std::int32_t p = object_slot(object);
  if (p >= 0 && p < s.working_slots && s.slot_state[static_cast<std::size_t>(p)] != SlotState::Free &&
      !deleted_from_dat(s, p))
    mark_kept(s, p);
}

bool FlatRecordDeleted(dblib::ObjectNumber object) {
  const UnDeltaState& s = g_state;
  if (!s.flat_flag || object == dblib::kNoObject || dblib::DMObjectClass(object) != s.cls ||
      s.header_slots == -1)
    return false;
  return deleted_from_dat(s, object_slot(object));
}

// A flat class still waiting for its rebuild loses its changes here.
void EndClassSelection() { release_selection(g_state); }

// Stays true after a rebuild, and after a failed selection of a flat class, until the selection is
// released.
bool FlatClassSelected() { return g_state.flat_flag != 0; }

void Spinner(int kind) {
  UnDeltaState& s = g_state;
  if (quiet_mode()) return;
  // Choosing higher thresholds while the keys are in memory makes the spinner turn after more
  // calls.
  const bool keys = s.all_keys != nullptr;
  int threshold = 0;
  switch (kind) {
    case 0: threshold = keys ? 2000 : 200; break;
    case 1: threshold = keys ? 100 : 25; break;
    case 2: threshold = 20; break;
    case 3: threshold = 30; break;
    default: return;
  }
  // The count is shared by the kinds. With kind 3 alone, the glyph changes on every 30th call.
  if (++s.spin_count < threshold) return;
  s.spin_count = 0;
  const char glyph[2] = {"\\|/-"[s.spin_phase], '\0'};
  GotoBoxCell(3, 40);
  PutText(glyph);
  // Steps through the four glyphs and back to the first.
  s.spin_phase = (s.spin_phase + 1) % 4;
}

void reset_flat_update() {
  UnDeltaState& s = g_state;
  if (s.fresh >= 0) dos::close(s.fresh);
  s.fresh = -1;
  if (s.work >= 0) dos::close(s.work);
  s.work = -1;
  FreeUnDeltaBuffers();
  // The holds are forgotten and not released, so replacing the state below does not touch the
  // schema records. Files and buffers are dealt with first, because their handles and pointers are
  // lost with the old state.
  s.type_record.forget();
  s.class_index.forget();
  s.class_record.forget();
  s = UnDeltaState{};
}

}  // namespace deltas
