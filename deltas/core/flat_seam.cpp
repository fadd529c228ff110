#include "deltas/core/flat_seam.h"

#include <string>
#include <utility>

#include "dblib/base/msg_log.h"
#include "dblib/flat/flat_file.h"
#include "dblib/objects/class_files.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_records.h"

namespace deltas {

namespace {

// What the record-manager set's SetClassIndex holds locked. Never
// destroyed: a hold left at exit is not given back to a library already
// gone.
struct HeldClass {
  dblib::ClassHold class_record;
  dblib::IndexHold index;
  dblib::TypeHold type;
};
HeldClass& g_held = *new HeldClass;

void release_held() {
  g_held.type.reset();
  g_held.index.reset();
  g_held.class_record.reset();
}

int select_class_index(std::int16_t cls, std::int16_t index_id, std::int16_t mode, std::int16_t* index_out) {
  release_held();
  *index_out = index_id;
  dblib::ClassHold held(cls);
  const std::uint8_t* rec = held.get();
  if (!rec) {
    held.forget();  // Kept as the selection always did: a class record not had is not released.
    // No class is selected: the items up to the next 'd' find no objects.
    dblib::log_line("SET_CLASS_INDEX: class %d index %d mode %d: no such class", cls, index_id, mode);
    return 0;
  }
  const dblib::ClassRecord c = dblib::decode_class(rec);
  if (index_id == -1) index_id = c.index_count > 0 ? c.indexes[0].id : 0;
  g_held.class_record = std::move(held);
  // DMGetIndex and DMGetType lock whatever they answer.
  g_held.index = dblib::IndexHold(cls, index_id);
  g_held.type = dblib::TypeHold(c.type, c.default_subtype);
  const std::string path = g_held.type ? dblib::decode_type(g_held.type.get()).path : std::string();
  *index_out = index_id;
  dblib::log_line("SET_CLASS_INDEX: class %d index %d mode %d path %s", cls, index_id, mode, path.c_str());
  if (dblib::IsFlatClass(cls, -1) || dblib::IsFlatClass(cls, 0)) {
    dblib::log_line("SET_CLASS_INDEX: class %d is kept in a flat file: flat-file update not available", cls);
    return kFlatUpdateMissing;
  }
  return 0;
}

FlatUpdateOps& ops_store() {
  static FlatUpdateOps ops = RecordManagerOps();
  return ops;
}

}  // namespace

FlatUpdateOps RecordManagerOps() {
  FlatUpdateOps ops;
  ops.SelectClassIndex = select_class_index;
  ops.WriteObjectRecord = [](dblib::ObjectNumber o) { return dblib::DMWrite(o) != dblib::kNoObject; };
  ops.DeleteObjectRecord = [](dblib::ObjectNumber o) -> std::int16_t {
    return dblib::DMDeleteObject(o) == dblib::kNoObject ? -1 : 0;
  };
  ops.RebuildFlatFile = [](std::int16_t) { return 0; };
  ops.Spinner = [](int) {};
  ops.KeepRecord = [](dblib::ObjectNumber) {};
  ops.RecordDeleted = [](dblib::ObjectNumber) { return false; };
  ops.ReleaseSelection = release_held;
  return ops;
}

FlatUpdateOps& flat_update_ops() { return ops_store(); }

void InstallFlatUpdateOps(FlatUpdateOps ops) {
  FlatUpdateOps defaults = RecordManagerOps();
  // A missing entry keeps the record-manager behaviour.
  if (!ops.SelectClassIndex) ops.SelectClassIndex = defaults.SelectClassIndex;
  if (!ops.WriteObjectRecord) ops.WriteObjectRecord = defaults.WriteObjectRecord;
  if (!ops.DeleteObjectRecord) ops.DeleteObjectRecord = defaults.DeleteObjectRecord;
  if (!ops.RebuildFlatFile) ops.RebuildFlatFile = defaults.RebuildFlatFile;
  if (!ops.Spinner) ops.Spinner = defaults.Spinner;
  if (!ops.KeepRecord) ops.KeepRecord = defaults.KeepRecord;
  if (!ops.RecordDeleted) ops.RecordDeleted = defaults.RecordDeleted;
  if (!ops.ReleaseSelection) ops.ReleaseSelection = defaults.ReleaseSelection;
  ops_store() = std::move(ops);
}

void ResetFlatUpdateOps() {
  // The locks were taken by the record-manager selection and are released before its set is put
  // back.
  release_held();
  ops_store() = RecordManagerOps();
}

}  // namespace deltas
