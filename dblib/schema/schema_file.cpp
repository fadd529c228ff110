/*
 * Builds the schema file from the three raw files and leaves it open, with its slot in the shared
 * SchemaState. CreateSchemaFile creates an empty file under the build name, opens it, has
 * LoadRawSchema fill it, closes it, renames it and opens it again. A load that fails thus never
 * puts a partial file under the final name. The record pool must exist before the call.
 */
#include "dblib/schema/schema_file.h"

#include <cstring>
#include <string>

#include "dblib/base/host_hooks.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/raw_schema.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_layout.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/le_bytes.h"
#include "platform/recmgr/recmgr.h"

namespace dblib {

using namespace schema;

namespace {

int build_failed(const std::string& why) {
  ProcessError(kErrSchemaFileCreate, "CreateSchemaFile", 0, why);
  return -1;
}

// The position counts from 1, and the length is fixed at 2 because each key part is a 16-bit
// integer.
void put_segment(std::uint8_t* seg, std::uint16_t position, std::uint16_t flags) {
  le::put_u16(seg + kSegDefPositionOff, position);
  le::put_u16(seg + kSegDefLengthOff, 2);
  le::put_u16(seg + kSegDefFlagsOff, flags);
  seg[kSegDefTypeOff] = kExtTypeInteger;
  seg[kSegDefNullOff] = 0;
}

}  // namespace

void fill_schema_create_def(std::uint8_t* def) {
  std::memset(def, 0, kSchemaDefSize);
  le::put_u16(def + kDefRecordLengthOff, kSchemaFixedLength);
  le::put_u16(def + kDefPageSizeOff, kSchemaPageSize);
  le::put_u16(def + kDefKeyCountOff, 1);
  le::put_u16(def + kDefFileFlagsOff, kSchemaFileFlags);
  le::put_u16(def + kDefPreallocOff, kSchemaPrealloc);
  // One unique key: kind, number, subtype (1-based positions 5, 7 and 9).
  put_segment(def + kDefSegmentsOff, kRecKindOff + 1, kSegFlagsMore);
  // Record offsets count from 0, hence the + 1. The three parts cover bytes 5 to 10 without a gap.
  put_segment(def + kDefSegmentsOff + kDefSegmentSize, kRecNumberOff + 1, kSegFlagsMore);
  put_segment(def + kDefSegmentsOff + 2 * kDefSegmentSize, kRecSubtypeOff + 1, kSegFlagsLast);
}

int CreateSchemaFile() {
  SchemaState& st = schema_state();
  st.schema_slot = -1;
  Chunk* c = st.record_pool;
  if (!c) return build_failed("no schema pool");
  for (const char* raw : {kRawClassFile, kRawAttributeFile, kRawIndexFile})
    if (dos::access(raw, dos::AccessTest::Read) != dos::kOk)
      return build_failed(std::string(raw) + " missing");

  if (!alloc_chunk(c, kDefWorkId, kDefWorkSize)) return build_failed("no memory");
  std::uint8_t* def = lock_chunk(c, kDefWorkId);
  fill_schema_create_def(def);
  // Clears a leftover of an interrupted build; the result is ignored because there is usually
  // nothing to remove.
  recmgr::remove_file(kSchemaBuildName);
  std::int16_t status = bt_create(kSchemaBuildName, def, kSchemaDefSize);
  // Freed before the status is tested, so both outcomes give the work area back.
  free_chunk(c, kDefWorkId);
  if (status != 0) return build_failed("create status " + std::to_string(status));

  int slot = bt_open(kSchemaBuildName, &status);
  if (slot < 0) {
    recmgr::remove_file(kSchemaBuildName);
    return build_failed("open status " + std::to_string(status));
  }
  // LoadRawSchema takes no arguments, so the slot must be in the shared state before it runs.
  st.schema_slot = slot;
  int loaded = LoadRawSchema();
  // Closed whether or not the load worked, since the file is next removed or renamed; the shared
  // slot is reset so that it does not name a closed file.
  bt_close(kSchemaBuildName);
  st.schema_slot = -1;
  if (!loaded) {
    recmgr::remove_file(kSchemaBuildName);
    return build_failed("raw schema not loaded");
  }
  if (recmgr::move_file(kSchemaBuildName, kSchemaFileName) != dos::kOk) {
    recmgr::remove_file(kSchemaBuildName);
    return build_failed("rename failed");
  }
  slot = bt_open(kSchemaFileName, &status);
  if (slot < 0) return build_failed("reopen status " + std::to_string(status));
  st.schema_slot = slot;
  return slot;
}

}  // namespace dblib
