#include "deltas/core/delta_process.h"

#include <cstring>
#include <span>

#include "dblib/base/host_hooks.h"
#include "dblib/base/msg_log.h"
#include "dblib/dates/day_number.h"
#include "dblib/flat/flat_file.h"
#include "dblib/objects/object_guards.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/search.h"
#include "dblib/pool/chunk.h"
#include "dblib/pool/currents.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/key_compare.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "deltas/core/field_patch.h"
#include "deltas/core/flat_seam.h"
#include "deltas/screen/message_box.h"
#include "deltas/stats/derived_stats.h"
#include "deltas/stats/research_layout.h"
#include "platform/dos/le_bytes.h"

namespace deltas {

namespace {

constexpr int kProgressEvery = 50;
constexpr std::size_t kDescriptionMax = 60;

// One Process call's view of the selected class and the current object.
struct Selection {
  std::int16_t cls = -1;
  std::int16_t index_id = 0;
  std::int16_t mode = 0;
  dblib::ClassHold class_record;  // our own lock of it (none on a miss)
  std::size_t record_length = 0;
  dblib::ObjectNumber current = dblib::kNoObject;
  std::int16_t last_changed = 0;
  // After an 'f': the object that followed the deleted one, read before the
  // delete (kNoObject: none followed). The next 'f' or 'g' takes it, since
  // the deleted record's place among records of equal keys is gone with it.
  bool after_delete = false;
  dblib::ObjectNumber successor = dblib::kNoObject;
  // The current object is a new record stored into a flat class: its ".dat"
  // holds it only after the rebuild, where it follows the records of equal
  // key (as a new record does in the record manager).
  bool new_in_flat = false;
  // Writes of the selected class that were refused: new records, changes
  // ('g', 'k') and deletes ('f', 'j').
  long refused_new = 0;
  long refused_changes = 0;
  long refused_deletes = 0;
  // What this file counted that went to the record manager: uncommitted
  // until the file's writes are committed.
  DeltaTotals record_manager;
};

// One line per class for each kind of write it refused; true when there
// was any.
bool report_refused(Selection* s) {
  const bool any = s->refused_new || s->refused_changes || s->refused_deletes;
  if (s->refused_new)
    dblib::log_line("Process: %ld new records of class %d were not stored", s->refused_new, s->cls);
  if (s->refused_changes)
    dblib::log_line("Process: %ld changed records of class %d were not stored", s->refused_changes, s->cls);
  if (s->refused_deletes)
    dblib::log_line("Process: %ld records of class %d were not deleted", s->refused_deletes, s->cls);
  s->refused_new = s->refused_changes = s->refused_deletes = 0;
  return any;
}

void release_current(Selection* s) {
  if (s->current != dblib::kNoObject) dblib::DMRelease(s->current);
  s->current = dblib::kNoObject;
  if (s->successor != dblib::kNoObject) dblib::DMRelease(s->successor);
  s->successor = dblib::kNoObject;
  s->after_delete = false;
  s->new_in_flat = false;
}

// The object's record is kept by the record manager (not in a flat file).
bool record_manager_object(dblib::ObjectNumber o) {
  return !dblib::IsFlatClass(dblib::DMObjectClass(o), dblib::GetObjectSubtype(o));
}

void drop_class(Selection* s) {
  s->class_record.reset();
  s->record_length = 0;
}

std::string now_text() {
  std::int32_t seconds = 0;
  dblib::seconds_now(&seconds);
  int h = 0, m = 0, s = 0;
  dblib::hms_of_seconds(seconds, &h, &m, &s);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h % 100, m % 100, s % 100);
  return buf;
}

std::string today_text() {
  std::string date;
  dblib::format_date(dblib::today_day_number(), &date, 0);
  return date;
}

// Steps over records this run deleted, which a flat class's ".dat" still
// holds until its rebuild: a search finds them no more than the record
// manager does.
dblib::ObjectNumber skip_deleted(dblib::ObjectNumber o, const Selection* s) {
  while (o != dblib::kNoObject && flat_update_ops().RecordDeleted(o)) {
    dblib::ObjectNumber n = dblib::DMNext(o, s->cls, s->index_id);
    dblib::DMRelease(o);
    o = n;
  }
  return o;
}

// The key of the object's record on the selected index (80 bytes).
bool walk_key(const Selection* s, dblib::ObjectNumber o, std::uint8_t* key) {
  const dblib::IndexHold ix(s->cls, s->index_id);
  const dblib::ObjectHold rec = ix ? dblib::ObjectHold(o) : dblib::ObjectHold();
  if (!rec) return false;
  std::memset(key, 0, dblib::schema::kMaxKeyBytes);
  dblib::ExtractKey(rec.get(), s->record_length, dblib::decode_index(ix.get()), key);
  return true;
}

// From o on, the first object whose key on the selected index is not the
// key of `after`.
dblib::ObjectNumber past_equal_keys(const Selection* s, dblib::ObjectNumber after, dblib::ObjectNumber o) {
  std::uint8_t own[dblib::schema::kMaxKeyBytes], other[dblib::schema::kMaxKeyBytes];
  if (!walk_key(s, after, own)) return o;
  while (o != dblib::kNoObject && walk_key(s, o, other) &&
         dblib::DMCompareKeys(s->cls, s->index_id, own, other) == 0) {
    dblib::ObjectNumber n = dblib::DMNext(o, s->cls, s->index_id);
    dblib::DMRelease(o);
    o = n;
  }
  return o;
}

// NextObject: the first object of the index, else the one after the current.
// Past the last object none is current, so a further item starts from the
// first object again (kept as the stored delta files expect).
void next_object(Selection* s) {
  if (s->after_delete) {
    if (s->current != dblib::kNoObject) dblib::DMRelease(s->current);
    s->current = s->successor;
    s->successor = dblib::kNoObject;
    s->after_delete = false;
    return;
  }
  if (s->current == dblib::kNoObject) {
    s->current = skip_deleted(dblib::DMFirst(s->cls, s->index_id), s);
    return;
  }
  dblib::ObjectNumber n = skip_deleted(dblib::DMNext(s->current, s->cls, s->index_id), s);
  if (s->new_in_flat) n = skip_deleted(past_equal_keys(s, s->current, n), s);
  s->new_in_flat = false;
  if (n != s->current) {
    dblib::DMRelease(s->current);
    s->current = n;
  }
}

// Drops n bytes of the stream.
void skip_bytes(DeltaStream* d, std::size_t n) {
  std::uint8_t sink[256];
  while (n > 0) {
    std::size_t take = std::min(n, sizeof sink);
    if (ReadDeltaBytes(d, sink, take) != take) return;
    n -= take;
  }
}

// The selected class is one the schema holds (a class it lacks comes back
// zero-filled, without the schema's class word).
bool class_in_schema(const Selection* s) {
  namespace sl = dblib::schema;
  return s->cls >= 0 && s->class_record &&
         le::get_i16(s->class_record.get() - sl::kRecordView + sl::kRecClassOff) == sl::kSchemaClass;
}

// false when the record image's length is unknown (no class, or a class the
// schema lacks): the rest of the file cannot be read in step, and its bytes
// must not be taken for items (a record's bytes could select a class and
// delete or patch its records), so the caller stops reading it.
// Only the records that were stored count as added; the others are counted
// per class (report_refused) and make the run fail. So it is with every
// write and delete of the items below.
bool new_record(DeltaStream* d, Selection* s) {
  flat_update_ops().Spinner(3);
  release_current(s);
  if (!class_in_schema(s)) {
    dblib::log_line(
        "Process: NEW_RECORD of class %d of unknown length: the rest of the delta file is skipped", s->cls);
    s->refused_new += 1;
    return false;
  }
  s->current = dblib::DMNewObject(s->cls);
  dblib::ObjectHold held =
      s->current != dblib::kNoObject ? dblib::ObjectHold(s->current) : dblib::ObjectHold();
  std::uint8_t* rec = held.get();
  if (!rec) {
    skip_bytes(d, s->record_length);
    s->refused_new += 1;
    ProcMsg("New Record", s->cls, nullptr);
    return true;
  }
  ReadDeltaBytes(d, rec, s->record_length);
  if (d->cut_short) {
    // A record image cut short by the end of the file is not stored.
    held.reset();
    release_current(s);
    return true;
  }
  ComputeDerivedFields(s->cls, s->current, rec, s->record_length);
  if (flat_update_ops().WriteObjectRecord(s->current)) {
    delta_run_state().totals.added += 1;
    if (record_manager_object(s->current))
      s->record_manager.added += 1;
    else
      s->new_in_flat = dblib::GetObjectPosition(s->current) == -1;
  } else {
    s->refused_new += 1;
  }
  ProcMsg("New Record", s->cls, rec);
  return true;
}

// The deleted object stays current; the walk goes on from the object that
// followed it, read before the delete (the record manager keeps no place
// for a deleted record, and a key shared by other records would place the
// walk at the first of them). An 'f' that finds no object still counts, as
// the stored delta files expect; a delete that was refused does not.
void delete_record(Selection* s) {
  flat_update_ops().Spinner(3);
  next_object(s);
  dblib::ObjectHold rec;
  bool counted = true;
  if (s->current != dblib::kNoObject) {
    s->successor = skip_deleted(dblib::DMNext(s->current, s->cls, s->index_id), s);
    s->after_delete = true;
    if (flat_update_ops().DeleteObjectRecord(s->current) == 0) {
      if (record_manager_object(s->current)) s->record_manager.deleted += 1;
    } else {
      counted = false;
      s->refused_deletes += 1;
    }
    dblib::SetObjectPosition(s->current, -1);
    rec = dblib::ObjectHold(s->current);
  }
  if (counted) delta_run_state().totals.deleted += 1;
  ProcMsg("Delete Record", s->cls, rec.get());
}

void update_record(DeltaStream* d, Selection* s) {
  DeltaRunState& st = delta_run_state();
  flat_update_ops().Spinner(3);
  st.unchanged = 1;
  next_object(s);
  st.totals.updates += 1;
  std::uint8_t* rec = s->current != dblib::kNoObject ? dblib::DMObjectData(s->current) : nullptr;
  if (rec) {
    if (++st.update_progress >= kProgressEvery) {
      st.update_progress = 0;
      ProcMsg("Update Record", s->cls, rec);
    }
    if (!ProcessNonRecordCommands(&s->last_changed, d, s->cls, s->current, rec, s->class_record.get())) {
      // Neither updated nor skipped.
      st.totals.updates -= 1;
      s->refused_changes += 1;
    } else if (st.unchanged == 0 && record_manager_object(s->current)) {
      s->record_manager.updates += 1;
    }
  } else {
    dblib::log_line("ProcessRecUpdateSkip(%ld, %d, %d): MISSING OBJECT", -1L, s->cls, s->index_id);
    SkipNonRecordCommands(d, s->cls);
  }
  if (st.unchanged == 1) {
    st.totals.skipped += 1;
    if (s->current != dblib::kNoObject) {
      const std::int16_t cls = dblib::DMObjectClass(s->current);
      const std::int16_t subtype = dblib::GetObjectSubtype(s->current);
      const std::int32_t position = dblib::GetObjectPosition(s->current);
      if (dblib::IsFlatClass(cls, subtype) && position != -1) flat_update_ops().KeepRecord(s->current);
    }
  }
}

// The key search of 'j' and 'k': the library takes up to kMaxKeyBytes of
// the key buffer for a longer key, so the 64 bytes of the item are searched
// for with zeros after them, never with whatever lies past the item's key.
dblib::ObjectNumber find_by_key(const Selection* s, const std::uint8_t* key) {
  if (s->cls < 0) return dblib::kNoObject;
  std::uint8_t padded[dblib::schema::kMaxKeyBytes] = {};
  static_assert(sizeof padded >= kDeltaKeySize);
  std::memcpy(padded, key, kDeltaKeySize);
  dblib::ObjectNumber o = dblib::DMFindByKey(s->cls, padded);
  if (o != dblib::kNoObject && flat_update_ops().RecordDeleted(o)) {
    dblib::DMRelease(o);
    o = dblib::kNoObject;
  }
  return o;
}

void delete_by_key(DeltaStream* d, Selection* s, std::uint8_t* key) {
  std::memset(key, 0, kDeltaKeySize);
  ReadDeltaBytes(d, key, kDeltaKeySize);
  // A key cut short deletes nothing.
  dblib::ObjectNumber o = d->cut_short ? dblib::kNoObject : find_by_key(s, key);
  release_current(s);
  if (o != dblib::kNoObject) {
    if (flat_update_ops().DeleteObjectRecord(o) != 0) s->refused_deletes += 1;
    dblib::DMRelease(o);
  }
}

void update_by_key(DeltaStream* d, Selection* s, std::uint8_t* key) {
  dblib::log_line("Process: UPD_KEY_OBJECT");
  std::memset(key, 0, kDeltaKeySize);
  ReadDeltaBytes(d, key, kDeltaKeySize);
  const std::string text(reinterpret_cast<const char*>(key),
                         strnlen(reinterpret_cast<const char*>(key), kDeltaKeySize));
  dblib::log_line("Changed %d Class %d Keybuffer %64s", s->last_changed, s->cls, text.c_str());
  release_current(s);
  // A key cut short finds nothing to change.
  s->current = d->cut_short ? dblib::kNoObject : find_by_key(s, key);
  dblib::log_line("Obj# %ld", static_cast<long>(s->current));
  std::uint8_t* rec = s->current != dblib::kNoObject ? dblib::DMObjectData(s->current) : nullptr;
  if (rec) {
    if (!ProcessNonRecordCommands(&s->last_changed, d, s->cls, s->current, rec, s->class_record.get()))
      s->refused_changes += 1;
  } else {
    SkipNonRecordCommands(d, s->cls);
  }
}

// SET_CLASS_INDEX: the rebuild of the class before, then the new class.
int set_class(DeltaStream* d, Selection* s, bool* whole_file) {
  if (report_refused(s)) *whole_file = false;
  if (s->cls >= 0) {
    if (int r = flat_update_ops().RebuildFlatFile(s->cls)) return r;
  }
  release_current(s);
  drop_class(s);
  std::int16_t cls = -1, index_id = -1, mode = 0;
  const bool whole = ReadDeltaI16(d, &cls) && ReadDeltaI16(d, &index_id) && ReadDeltaI16(d, &mode);
  ClearLocatorCache();
  s->cls = -1;
  s->index_id = index_id;
  s->mode = mode;
  if (!whole) {
    // A file that ends inside the item selects no class.
    flat_update_ops().ReleaseSelection();
    return 0;
  }
  int r = flat_update_ops().SelectClassIndex(cls, index_id, mode, &s->index_id);
  if (r == 0) {
    dblib::ClassHold found(cls);
    if (found)
      s->cls = cls;
    else
      found.forget();  // Kept as the selection always did: a class record not had is not released.
  }
  if (s->cls >= 0) {
    s->class_record = dblib::ClassHold(s->cls);
    if (!s->class_record) s->class_record.forget();
    s->record_length = s->class_record ? dblib::class_record_length(s->class_record.get()) : 0;
  }
  return r;
}

// An item the end of the file cut short was not applied: the file was not
// applied whole (a download that stopped early).
void report_cut_item(int item, std::int64_t offset, bool* whole_file) {
  dblib::log_line("Process: item '%c' at offset %ld cut short by the end of the file: not applied", item,
                  static_cast<long>(offset));
  *whole_file = false;
}

// Text of a record field: the zero-ended text at the offset, inside the record.
std::string text_at(const std::uint8_t* rec, std::size_t length, std::size_t offset) {
  if (!rec || offset >= length) return {};
  const char* p = reinterpret_cast<const char*>(rec + offset);
  return std::string(p, strnlen(p, length - offset));
}

std::string number_at(const std::uint8_t* rec, std::size_t length, std::size_t offset) {
  int v = rec && offset + 2 <= length ? le::get_i16(rec + offset) : 0;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5d ", v);
  return buf;
}

// The record-manager writes of the file are committed before its result
// is given: false (logged) when they could not be.
// The totals then leave out what the file counted of record-manager
// changes: a failed commit takes writes back, so none of them is claimed
// (some may have been committed in an earlier group; they are not
// claimed either).
bool commit_writes(const std::string& name, const DeltaTotals& uncommitted) {
  const std::int16_t st = dblib::bt_commit_writes();
  if (st == 0) return true;
  dblib::log_line("Delta File %s: the record-manager writes could not be committed (status %d)", name.c_str(),
                  st);
  DeltaTotals& t = delta_run_state().totals;
  t.added -= uncommitted.added;
  t.deleted -= uncommitted.deleted;
  t.updates -= uncommitted.updates;
  dblib::log_line("Delta File %s: %ld added, %ld deleted and %ld updated records are not counted",
                  name.c_str(), static_cast<long>(uncommitted.added), static_cast<long>(uncommitted.deleted),
                  static_cast<long>(uncommitted.updates));
  return false;
}

}  // namespace

void ProgressBox(int type, const char* action, const std::string& description) {
  const DeltaTotals& t = delta_run_state().totals;
  MsgBox(type, kProgressFormat, {action, description, t.added, t.deleted, t.updates - t.skipped, t.skipped});
}

DeltaRunState& delta_run_state() {
  static DeltaRunState state;
  return state;
}
void reset_delta_run_state() { delta_run_state() = {}; }

std::uint8_t* LockDeltaWorkArea() {
  dblib::Chunk* c = dblib::currents_chunk();
  if (!c) return nullptr;
  if (!dblib::find_sub_chunk(c, dblib::kDeltaWorkAreaId)) {
    std::uint8_t* p =
        dblib::alloc_chunk(c, dblib::kDeltaWorkAreaId, static_cast<std::uint16_t>(workarea::kSize));
    if (!p) return nullptr;
    std::memset(p, 0, workarea::kSize);
  }
  return dblib::lock_chunk(c, dblib::kDeltaWorkAreaId);
}

void FreeDeltaWorkArea() {
  dblib::Chunk* c = dblib::currents_chunk();
  if (!c || !dblib::find_sub_chunk(c, dblib::kDeltaWorkAreaId)) return;
  while (dblib::chunk_lock_count(c, dblib::kDeltaWorkAreaId) > 0)
    dblib::unlock_chunk(c, dblib::kDeltaWorkAreaId);
  dblib::free_chunk(c, dblib::kDeltaWorkAreaId);
}

std::string CdTypeName(int letter) {
  static const char* const names[] = {"Money Market",
                                      "6-Month",
                                      "1-Year",
                                      "2-1/2-Year",
                                      "5-Year",
                                      "3-Month 25k Mini-Jumbo",
                                      "6-Month 25k Mini-Jumbo",
                                      "3-Month 50k Mini-Jumbo",
                                      "6-Month 50k Mini-Jumbo",
                                      "Jumbo Money Market",
                                      "1-Month 100k Jumbo",
                                      "2-Month 100k Jumbo",
                                      "3-Month 100k Jumbo",
                                      "6-Month 100k Jumbo",
                                      "1-Year 100k Jumbo",
                                      "2-1/2-Year 100k Jumbo",
                                      "5-Year 100k Jumbo"};
  if (letter < 'A' || letter > 'Q') return "?";
  // Kept as the product shows them: cut to 21 characters.
  return std::string(names[letter - 'A']).substr(0, 21);
}

std::string RecordDescription(std::int16_t cls, const std::uint8_t* rec, std::size_t length) {
  std::string out;
  auto add = [&](const std::string& part) {
    std::size_t room = out.size() < kDescriptionMax + 1 ? kDescriptionMax + 1 - out.size() : 0;
    out += part.substr(0, room);
  };
  if (!rec) return out;
  switch (cls) {
    case research::fund::kClass:
      add(number_at(rec, length, research::fund::kNumber.offset));
      add(text_at(rec, length, research::fund::kSymbol.offset));
      add(" ");
      add(text_at(rec, length, research::fund::kName.offset));
      break;
    case research::stock::kClass:
      add(text_at(rec, length, research::stock::kSymbol.offset));
      add(" ");
      add(text_at(rec, length, research::stock::kName.offset));
      break;
    case 3090:
    case 3110:
      add(number_at(rec, length, 0));
      add(text_at(rec, length, 2));
      break;
    case 3100:
    case 3130:
      add(text_at(rec, length, 0));
      add(" ");
      add(text_at(rec, length, 10));
      break;
    case 3105: {
      int letter = length >= 12 ? le::get_i16(rec + 10) : 0;
      add(text_at(rec, length, 0));
      add(" ");
      add(CdTypeName(letter));
      break;
    }
    case 3115: {
      int a = length >= 2 ? le::get_i16(rec) : 0;
      int b = length >= 4 ? le::get_i16(rec + 2) : 0;
      char buf[24];
      std::snprintf(buf, sizeof buf, "%5d %5d ", a, b);
      add(buf);
      add(text_at(rec, length, 4));
      break;
    }
    case 5100:
    case 5150: add("Configuration/Setup Changes..."); break;
    default: add("???"); break;
  }
  return out.substr(0, kDescriptionMax);
}

void ProcMsg(const char* action, std::int16_t cls, const std::uint8_t* record) {
  if (delta_run_state().quiet) return;
  std::size_t length = 0;
  if (record) {
    dblib::ClassHold rec(cls);
    if (rec)
      length = dblib::class_record_length(rec.get());
    else
      rec.forget();  // Kept as the description always did: a record not had is not released.
  }
  ProgressBox(kBoxRepaint, action, RecordDescription(cls, record, length));
}

void ComputeDerivedFields(std::int16_t cls, dblib::ObjectNumber, std::uint8_t* record, std::size_t length) {
  if (!record) return;
  if (cls == kReturnStatsClass) ComputeReturnStats(std::span<std::uint8_t>(record, length));
  if (cls == kRatioStatsClass) ComputeRatioStats(std::span<std::uint8_t>(record, length));
}

int Process(std::string_view file_name) {
  DeltaRunState& st = delta_run_state();
  dblib::LibrarySettings& lib = dblib::library_settings();
  const std::int16_t saved_mode = lib.bt_open_mode;
  lib.bt_open_mode = -1;
  std::uint8_t* work = LockDeltaWorkArea();
  const std::string name(file_name);
  dblib::log_line("Delta File %s", name.c_str());
  dblib::clear_today();
  dblib::log_line("BEGIN SESSION: %s %s", today_text().c_str(), now_text().c_str());

  DeltaStream d;
  if (OpenDeltaStream(name, &d) != dos::kOk) {
    dblib::log_line("Delta File: %s missing", name.c_str());
    lib.bt_open_mode = saved_mode;
    FreeDeltaWorkArea();
    return kDeltaNotApplied;
  }
  if (work) le::put_i32(work + workarea::kHandleOff, d.file);
  if (!st.quiet) ProgressBox(kBoxOpen, "Open Delta", "");

  Selection s;
  std::uint8_t local_key[kDeltaKeySize];
  std::uint8_t* key = work ? work + workarea::kKeyOff : local_key;
  // False once a record was not stored or the rest of the file was skipped:
  // the file was not applied whole, and the run must not end as if it had.
  bool whole_file = true;
  // Every early end closes the file and frees the work area: the program
  // shuts down after it, and nothing of the run is left open.
  auto finish_early = [&](int r) {
    report_refused(&s);
    release_current(&s);
    drop_class(&s);
    CloseDeltaStream(&d);
    FreeDeltaWorkArea();
    lib.bt_open_mode = saved_mode;
    commit_writes(name, s.record_manager);
    return r;
  };

  bool in_step = true;
  while (in_step && !DeltaStreamDone(&d)) {
    const std::int64_t item_offset = DeltaOffset(&d);
    int item = ReadDeltaByte(&d);
    if (item < 0) continue;
    if (work) work[workarea::kLastItemOff] = static_cast<std::uint8_t>(item);
    switch (item) {
      case kSetClassIndex:
        if (int r = set_class(&d, &s, &whole_file)) return finish_early(r);
        break;
      case kNewRecord: in_step = new_record(&d, &s); break;
      case kDeleteRecord: delete_record(&s); break;
      case kUpdateRecord: update_record(&d, &s); break;
      case kDelKeyObject: delete_by_key(&d, &s, key); break;
      case kUpdKeyObject: update_by_key(&d, &s, key); break;
      default: dblib::log_line("Invalid Delta Item: %d", item); break;
    }
    if (d.cut_short) report_cut_item(item, item_offset, &whole_file);
  }
  if (d.failed) {
    dblib::log_line("Delta File %s: read failed after offset %ld", name.c_str(),
                    static_cast<long>(DeltaOffset(&d)));
    whole_file = false;
  }
  if (!st.quiet) ProgressBox(kBoxRepaint, "Close Delta", "");
  if (report_refused(&s) || !in_step) whole_file = false;
  release_current(&s);
  if (s.cls >= 0) {
    if (int r = flat_update_ops().RebuildFlatFile(s.cls)) return finish_early(r);
  }
  CloseDeltaStream(&d);
  if (!st.quiet) ProgressBox(kBoxRepaint, "Cleaning up...", "");
  drop_class(&s);
  flat_update_ops().ReleaseSelection();
  FreeDeltaWorkArea();
  // Committed before the totals are written, so that they claim only what
  // is stored.
  const bool committed = commit_writes(name, s.record_manager);

  const DeltaTotals& t = st.totals;
  dblib::log_line("%s", std::string(40, '=').c_str());
  dblib::log_line("DELTA COMPLETE: %s %s", today_text().c_str(), now_text().c_str());
  dblib::log_line("  Total Records Added: %ld", static_cast<long>(t.added));
  dblib::log_line("Total Records Deleted: %ld", static_cast<long>(t.deleted));
  dblib::log_line("Total Records Updated: %ld", static_cast<long>(t.updates - t.skipped));
  dblib::log_line("Total Records Skipped: %ld", static_cast<long>(t.skipped));
  lib.bt_open_mode = saved_mode;
  if (!st.quiet) MsgBox(kBoxClose, "", {});
  if (!committed) return kDeltaNotApplied;
  if (!whole_file) {
    dblib::log_line("Delta File %s: not applied whole", name.c_str());
    return kDeltaNotApplied;
  }
  return 0;
}

}  // namespace deltas
