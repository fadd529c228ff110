#include "dblib/schema/schema_dump.h"

#include <algorithm>

#include "dblib/base/le_bytes.h"
#include "dblib/base/msg_log.h"
#include "dblib/base/profile.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"

namespace dblib {

using namespace schema;

const char* attribute_type_name(int type) {
  // The object type has no name of its own in the stored dumps; "Object"
  // ("OBJ") is this library's.
  static const char* const kLong[8] = {"Character", "Integer", "Long",      "Float",
                                       "Double",    "Text",    "Structure", "Object"};
  static const char* const kShort[8] = {"CHR", "INT", "LON", "FLO", "DOU", "TXT", "STR", "OBJ"};
  return (memberimport_profile() ? kShort : kLong)[type & 7];
}

void DumpClass(std::int16_t cls) {
  const bool mi = memberimport_profile();
  std::uint8_t* rec = DMGetClass(cls);
  if (!rec) return;
  const char* object_type = rec[kClsObjectTypeOff] == kObjectTypeUnion ? "Union" : "Structure";
  log_line(
      mi ? "CLASS: %5d %-10s %4d %2d %d" : "Class: %5d ObjType: %-10s ClassLen: %4d Type: %2d SubType: %d",
      get_i16(rec + kClsClassOff), object_type, get_u16(rec + kClsRecordLengthOff),
      get_i16(rec + kClsTypeOff), get_i16(rec + kClsDefaultSubtypeOff));
  const int attributes = class_attribute_count(rec);
  for (int i = 0; i < attributes; ++i) {
    const AttributeEntry e = decode_attribute(rec + kClsAttributesOff + kAttributeEntrySize * i);
    const LocatorParts l = split_locator(e.locator);
    log_line(mi ? "\t%3s %5d %1d %4d %4d %1d [%3d][%3d]" : "\t%9s %5d %1d %4d %4d %1d [%3d][%3d]",
             attribute_type_name(l.type), e.id, l.type, l.offset, l.length, l.dims, e.dim1, e.dim2);
  }
  const int indexes = class_index_count(rec);
  log_line(mi ? "Indexes: %2d" : "Index Count: %2d", indexes);
  for (int i = 0; i < indexes; ++i) {
    const std::int16_t id = get_i16(rec + kClsIndexesOff + kIndexEntrySize * i + kIdxIdOff);
    std::uint8_t* p = DMGetIndex(cls, id);
    if (p) {
      const IndexEntry e = decode_index(p);
      log_line(mi ? "%5d %1d" : "Index: %5d Unique: %1d", e.id, e.unique() ? 1 : 0);
      const int segments = std::min<int>(e.segment_count(), kMaxSegments);
      for (int s = 0; s < segments; ++s) {
        const KeySegmentParts k = split_key_segment(e.segments[s]);
        log_line(mi ? "SEG: %1d %4d %4d %4d" : "Segment: type %1d offset %4d count %4d len %4d", k.type,
                 k.offset, k.element_count, k.element_length);
      }
    }
    DMReleaseIndex(cls, id);
  }
  DMReleaseClass(cls);
}

}  // namespace dblib
