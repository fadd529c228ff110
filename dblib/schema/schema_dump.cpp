/*
 * Writes a class definition to the log through the profile table's format strings. DumpClass keeps
 * the class record locked while it reads attribute entries in place, and takes a further hold for
 * each index it prints; the guards give these back when they go out of scope.
 */
#include "dblib/schema/schema_dump.h"

#include <algorithm>

#include "dblib/base/msg_log.h"
#include "dblib/base/profile.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "platform/dos/le_bytes.h"

namespace dblib {

using namespace schema;

// The mask keeps the subscript within 0 to 7, so a type of 8 would show the name of type 0.
const char* attribute_type_name(int type) {
  // The object type has no name of its own in the stored dumps; "Object"
  // ("OBJ") is this library's.
  return profile_table().texts.attribute_types[type & 7];
}

void DumpClass(std::int16_t cls) {
  const ProfileTexts& t = profile_table().texts;
  ClassHold held(cls);
  std::uint8_t* rec = held.get();
  if (!rec) {
    // Without forget() the guard would still release the class on return, although the get found
    // nothing.
    held.forget();
    return;
  }
  const char* object_type = rec[kClsObjectTypeOff] == kObjectTypeUnion ? "Union" : "Structure";
  log_line(t.dump_class, le::get_i16(rec + kClsClassOff), object_type, le::get_u16(rec + kClsRecordLengthOff),
           le::get_i16(rec + kClsTypeOff), le::get_i16(rec + kClsDefaultSubtypeOff));
  const int attributes = class_attribute_count(rec);
  for (int i = 0; i < attributes; ++i) {
    const AttributeEntry e = decode_attribute(rec + kClsAttributesOff + kAttributeEntrySize * i);
    const LocatorParts l = split_locator(e.locator);
    log_line(t.dump_attribute, attribute_type_name(l.type), e.id, l.type, l.offset, l.length, l.dims, e.dim1,
             e.dim2);
  }
  const int indexes = class_index_count(rec);
  log_line(t.dump_index_count, indexes);
  for (int i = 0; i < indexes; ++i) {
    // Only the id is read here; the entry itself is fetched by that id, and an index that cannot
    // be had gets no line.
    const std::int16_t id = le::get_i16(rec + kClsIndexesOff + kIndexEntrySize * i + kIdxIdOff);
    IndexHold index(cls, id);
    if (index) {
      const IndexEntry e = decode_index(index.get());
      log_line(t.dump_index, e.id, e.unique() ? 1 : 0);
      // The count comes from bits of the stored entry, so it is capped to the size of e.segments.
      const int segments = std::min<int>(e.segment_count(), kMaxSegments);
      for (int s = 0; s < segments; ++s) {
        const KeySegmentParts k = split_key_segment(e.segments[s]);
        log_line(t.dump_segment, k.type, k.offset, k.element_count, k.element_length);
      }
    }
  }
}

}  // namespace dblib
