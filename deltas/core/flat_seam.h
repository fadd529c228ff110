// What the delta processor asks of the class set-up and record writes: the
// SET_CLASS_INDEX handler, the record write and delete, the flat rebuild
// that ends a flat class's items, the spinner and the keep list of flat
// record numbers. The flat-class update supplies the whole set
// (InstallFlatUpdateOps); until it does, the record-manager set below is in
// place, which serves record-manager classes and refuses flat ones.
#pragma once

#include <cstdint>
#include <functional>

#include "dblib/objects/object_table.h"
#include "deltas/core/delta_file.h"

namespace deltas {

struct FlatUpdateOps {
  // Selects the class of a SET_CLASS_INDEX item (whose three values the
  // delta processor has read): releases the records of the previous class
  // and sets up the new one. *index_id_out: the index id with -1 replaced by
  // the id of the class's first index. 0, or the nonzero result that ends
  // the run (-2, -3, -4).
  std::function<int(std::int16_t cls, std::int16_t index_id, std::int16_t mode, std::int16_t* index_id_out)>
      SelectClassIndex;
  // Stores the object's record (record manager: DMWrite); false when it was
  // not stored (a full flat class, a write the record manager refused).
  std::function<bool(dblib::ObjectNumber object)> WriteObjectRecord;
  // Deletes the object's stored record (record manager: DMDeleteObject):
  // 0, or -1 when it was not deleted (the delete was refused).
  std::function<std::int16_t(dblib::ObjectNumber object)> DeleteObjectRecord;
  // Ends a class's items: 0, or the nonzero result that ends the run.
  std::function<int(std::int16_t cls)> RebuildFlatFile;
  // Turns the progress spinner (kind 0-3).
  std::function<void(int kind)> Spinner;
  // A flat object that an update left unchanged stays in its class.
  std::function<void(dblib::ObjectNumber object)> KeepRecord;
  // The object's record was deleted by this run (a flat class's ".dat"
  // still holds it until the rebuild): searches must not find it.
  std::function<bool(dblib::ObjectNumber object)> RecordDeleted;
  // The end of a delta file: releases the class record, index entry and
  // type record that the last selection locked, and forgets them, so that
  // the next file's first selection does not release them again.
  std::function<void()> ReleaseSelection;
};

FlatUpdateOps& flat_update_ops();
void InstallFlatUpdateOps(FlatUpdateOps ops);
// Back to the record-manager set.
void ResetFlatUpdateOps();

// Puts the flat-class update's set in place (deltas/core/flat_install_update.cpp).
void InstallFlatUpdate();

// The record-manager set. Its SelectClassIndex locks the class record, the
// index entry and the type record as the flat update does, logs
// "SET_CLASS_INDEX: class %d index %d mode %d path %s", and for a class of
// the flat set logs that the flat-file update is not available and returns
// kFlatUpdateMissing.
FlatUpdateOps RecordManagerOps();
constexpr int kFlatUpdateMissing = -4;

}  // namespace deltas
