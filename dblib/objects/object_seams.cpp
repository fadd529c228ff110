// Where the object layer plugs into the layers below it: the "Cache" dump
// asks the object table for an object's class and subtype, a closed
// record-manager file or flat slot drops its class-file table entries, a
// flat DMNext or DMPrev finds its from object, and the schema's
// start-up and shut-down reach the class files and the flat files.
#include "dblib/flat/flat_cache.h"
#include "dblib/flat/flat_file.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/object_guards.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/object_table.h"
#include "dblib/pool/pool_seams.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/key_compare.h"
#include "dblib/schema/schema_cache.h"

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
  FlatSeams& flat = flat_seams();
  flat.object_position = [](ObjectNumber object) { return GetObjectPosition(object); };
  flat.object_key = [](ObjectNumber object, const IndexEntry& entry, std::uint16_t record_length,
                       std::uint8_t* key) {
    const ObjectHold data(object);
    if (!data) return false;
    ExtractKey(data.get(), record_length, entry, key);
    return true;
  };
  flat.slot_closed = [](int table_slot) { DropClassFileEntries(table_slot); };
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
