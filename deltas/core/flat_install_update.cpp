// The build with the flat-class update (deltas/flat/flat_update.h): its routines
// serve every class, flat or kept by the record manager.
#include <string>

#include "deltas/core/delta_process.h"
#include "deltas/core/flat_seam.h"
#include "deltas/flat/flat_update.h"
#include "deltas/screen/message_box.h"

namespace deltas {

void InstallFlatUpdate() {
  FlatUpdateHooks& hooks = flat_update_hooks();
  hooks.quiet = [] { return delta_run_state().quiet != 0; };
  hooks.progress = [](const char* action, const std::string& description) {
    ProgressBox(kBoxRepaint, action, description);
  };
  FlatUpdateOps ops;
  ops.SelectClassIndex = SelectClassIndex;
  ops.WriteObjectRecord = [](dblib::ObjectNumber o) { return WriteObjectRecord(o) != dblib::kNoObject; };
  // An object number is no 16-bit status: -1 is a refused delete, 0 a done one.
  ops.DeleteObjectRecord = [](dblib::ObjectNumber o) -> std::int16_t {
    return DeleteObjectRecord(o) == dblib::kNoObject ? -1 : 0;
  };
  ops.RebuildFlatFile = RebuildFlatFile;
  ops.Spinner = Spinner;
  ops.KeepRecord = KeepFlatRecord;
  ops.RecordDeleted = FlatRecordDeleted;
  ops.ReleaseSelection = EndClassSelection;
  InstallFlatUpdateOps(std::move(ops));
}

}  // namespace deltas
