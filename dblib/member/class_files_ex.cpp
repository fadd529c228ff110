#include "dblib/member/class_files_ex.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "dblib/base/profile.h"
#include "dblib/flat/flat_file.h"
#include "dblib/member/attribute_path.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/object_instance.h"
#include "dblib/pool/chunk.h"
#include "dblib/pool/chunk_dump.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/recfile/bt_ops.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_id.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "platform/dos/le_bytes.h"

namespace dblib {

using namespace schema;

namespace {

// The number the record manager assigned goes into the object as its
// record-number attribute (the record may have been written from a padded copy).
void set_record_number(ObjectNumber object, const RecordNumberField& rn, const std::uint8_t* p) {
  if (rn.size == 4)
    DMSetAttribute(object, {setpath::kLevel, rn.id},
                   AttributeValues::inline_integers(kSourceInt32, {le::get_i32(p)}));
  else
    DMSetAttribute(object, {setpath::kLevel, rn.id},
                   AttributeValues::inline_integers(kSourceInt16, {le::get_i16(p)}));
}

}  // namespace

std::uint16_t variable_fixed_part(std::int16_t cls) {
  switch (cls) {
    case 5100:
    case 5150: return classspec_ex::kConfigFixedPart;
    case 4800: return classspec_ex::kClass4800FixedPart;
    case 5500: return classspec_ex::kClass5500FixedPart;
    default: return 0;
  }
}

std::size_t fill_class_create_spec_ex(const std::uint8_t* rec, std::uint8_t* def) {
  return fill_class_create_spec(rec, def, variable_fixed_part(le::get_i16(rec + kClsClassOff)));
}

int CreateClassFileEx(std::int16_t subtype, std::int16_t cls) {
  // Without the log line and the dumps of the fixed-length create.
  return create_class_file(subtype, cls,
                           ClassFileCreate{"CreateClassFileEx", variable_fixed_part, true, true});
}

int ClassFileEx(const std::uint8_t* rec, std::int16_t subtype) {
  // A class the schema does not have has no file (none is made for it).
  if (!rec || !class_in_schema(rec)) return -1;
  return ClassFile(rec, subtype);
}

ObjectNumber DMWriteEx(ObjectNumber object) {
  return write_object(object, ObjectWrite{"DMWriteEx", true, true, set_record_number});
}

}  // namespace dblib
