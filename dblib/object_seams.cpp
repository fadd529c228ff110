// Where the object layer plugs into the layers below it: the "Cache" dump
// asks the object table for an object's class and subtype, a closed
// record-manager file drops its class-file table entries, and the schema's
// start-up and shut-down reach the class files and the flat files.
#include "dblib/bt_file.h"
#include "dblib/class_files.h"
#include "dblib/flat_cache.h"
#include "dblib/flat_file.h"
#include "dblib/object_table.h"
#include "dblib/pool_seams.h"
#include "dblib/schema_cache.h"

namespace dblib {

namespace {

void close_flat_files_and_cache() {
  CloseFlatCache();
  CloseFlatFiles();
}

}  // namespace

void install_object_seams() {
  PoolSeams& pools = pool_seams();
  SchemaSeams& schema = schema_seams();
  if (pools.object_class_of && schema.close_class_files) return;
  pools.object_class_of = [](std::int32_t object, std::int32_t* cls, std::int32_t* subtype) {
    ObjectTableEntry e;
    if (!ReadObjectEntry(object, &e)) return false;
    *cls = e.cls;
    *subtype = e.subtype;
    return true;
  };
  set_bt_slot_closed_hook([](int slot) { DropClassFileEntries(slot); });
  schema.close_class_files = [] { CloseClassFiles(); };
  schema.forget_flat_class = [](std::int16_t cls, std::int16_t default_subtype) {
    if (IsFlatClass(cls, default_subtype)) close_flat_files_and_cache();
  };
  schema.close_flat_files = [] { close_flat_files_and_cache(); };
}

void reset_object_layer() {
  reset_object_table();
  reset_flat_files();
  clear_class_file_table();
}

}  // namespace dblib
