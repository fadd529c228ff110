/*
 * Resolves attribute paths into packed key-segment words and stores raw attribute and index
 * records in their class's tables. AttributeLocator walks a path level by level, adding offsets to
 * a running total and stepping into nested classes, and packs what the last level gives. PackIndex
 * calls it for each segment in use, so the attributes a path names must already be stored, as
 * PackAttribute does, before the index is packed.
 */
#include "dblib/schema/attribute_locator.h"

#include <string>

#include "dblib/base/host_hooks.h"
#include "dblib/schema/schema_guards.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"

namespace dblib {

using namespace schema;

namespace {

int path_error(const char* routine, std::int16_t cls, std::int16_t attribute, const char* what) {
  ProcessError(kErrAttributeSubscript, routine, 3,
               std::to_string(cls) + " " + std::to_string(attribute) + " " + what);
  return 0;
}

}  // namespace

int AttributeLocator(std::int16_t cls, const AttributePath& path, std::uint32_t* word) {
  if (!word) return 0;
  ClassHold top(cls);
  if (!top) {
    top.forget();
    return path_error("AttributeLocator", cls, path.ids[0], "no class record");
  }
  const std::uint32_t record_length = class_record_length(top.get());
  // Only the length is needed from here on, so the class is given back before the levels take
  // their own holds.
  top.reset();

  std::uint32_t total = 0;
  bool record_number = false;
  std::uint32_t type = 0, element_length = 0, element_count = 0;
  std::int16_t level_class = cls;
  for (std::size_t level = 0; level < kPathLevels; ++level) {
    const std::int16_t a = path.ids[level];
    AttributeEntry e;
    {
      const AttributeHold entry(level_class, a);
      if (!entry) return path_error("AttributeLocator", level_class, a, "attribute table full");
      e = decode_attribute(entry.get());
    }
    const LocatorParts loc = split_locator(e.locator);
    if (a != -1) total += loc.offset;

    const int dims = loc.dims;
    if (dims > 2) return path_error("AttributeLocator", level_class, a, "more than two dimensions");
    const int sizes[2] = {e.dim1, e.dim2};
    int n = 1;
    for (int k = 0; k < dims; ++k) {
      // Positive sizes also keep n from becoming 0, which the division for elem relies on.
      if (sizes[k] <= 0) return path_error("AttributeLocator", level_class, a, "dimension of size 0");
      n *= sizes[k];
    }

    // Subscripts, one per dimension, until one is -1 (which ends the path
    // after this level).
    bool ended = false;
    int subs[2] = {0, 0};
    int given = 0;
    for (int k = 0; k < dims; ++k) {
      const int s = path.subscripts[level][k];
      if (s == -1) {
        ended = true;
        break;
      }
      if (s < 0 || s >= sizes[k])
        ProcessError(kErrAttributeSubscript, "AttributeLocator", 3, std::to_string(s));
      subs[given++] = s;
    }

    // The locator's length covers the whole array: 24 bytes with dimensions 3 x 4 give elements of
    // 2 bytes. Without dimensions n is 1 and the element is the whole attribute.
    const int elem = loc.length / n;
    // The elements the subscripts leave: the product of the dimensions not
    // subscripted; the place: the subscripted index, row by row.
    int left = 1;
    for (int k = given; k < dims; ++k) left *= sizes[k];
    long index = 0;
    // With dimensions 3 x 4 and 2-byte elements, subscript 1 alone gives index 1 and left 4, so
    // add is 8 and four elements remain. Subscripts 1 and 2 give index 6 and left 1, so add is 12
    // and one element remains.
    for (int k = 0; k < given; ++k) index = index * sizes[k] + subs[k];
    const long add = index * left * elem;
    // A negative subscript, reported above but still used, can make add negative; the upper bound
    // keeps total within the 16-bit offset.
    if (add < 0 || total + add > 0xFFFF)
      return path_error("AttributeLocator", level_class, a, "outside the record");
    total += static_cast<std::uint32_t>(add);

    type = loc.type;
    element_length = static_cast<std::uint32_t>(elem);
    element_count = static_cast<std::uint32_t>(left);
    const bool nested = type == kAttrStructure || type == kAttrObject;
    if (!nested) {
      if (is_record_number_attribute(a)) record_number = true;
      break;
    }
    // A structure with a dimension left open is itself the segment, since no single element is
    // chosen to descend into.
    if (ended) break;
    level_class = e.nested_class;
  }

  // Checked before packing because the casts below would silently cut larger values.
  if (total + element_length * element_count > record_length || element_length > kSegElemLenMask ||
      element_count > kSegCountWordMask)
    return path_error("AttributeLocator", cls, path.ids[0], "outside the record");
  KeySegmentParts seg;
  seg.type = static_cast<std::uint8_t>(type);
  seg.offset = static_cast<std::uint16_t>(total);
  seg.record_number = record_number;
  seg.element_length = static_cast<std::uint8_t>(element_length);
  seg.element_count = static_cast<std::uint16_t>(element_count);
  *word = pack_key_segment(seg);
  return 1;
}

int PackAttribute(const std::uint8_t* raw) {
  const RawAttributeRecord r = decode_raw_attribute(raw);
  AttributeEntry e;
  e.id = r.id;
  e.nested_class = r.nested_class;
  e.dim1 = r.dim1;
  e.dim2 = r.dim2;
  LocatorParts loc;
  loc.type = static_cast<std::uint8_t>(r.type & kLocTypeMask);
  loc.dims = static_cast<std::uint8_t>(r.dims & kLocDimsMask);
  loc.offset = static_cast<std::uint16_t>(r.offset & kLocOffsetMask);
  loc.length = static_cast<std::uint16_t>(r.length & kLocLengthMask);
  e.locator = pack_locator(loc);
  return DMUpdateAttribute(r.cls, e);
}

int PackIndex(const std::uint8_t* raw) {
  RawIndexRecord r = decode_raw_index(raw);
  // The count bounds the loop over paths and segments, so it must be checked first.
  if (r.segment_count < 1 || r.segment_count > kMaxSegments)
    return path_error("PackIndex", r.cls, r.id, "segment count outside 1-10");
  std::uint32_t key_bytes = 0;
  for (int i = 0; i < r.segment_count; ++i) {
    // The words go into the local record, so a failure at a later segment leaves the stored index
    // as it was.
    if (!AttributeLocator(r.cls, r.paths[i], &r.segments[i])) return 0;
    const KeySegmentParts s = split_key_segment(r.segments[i]);
    key_bytes += static_cast<std::uint32_t>(s.element_length) * s.element_count;
  }
  if (key_bytes > kMaxKeyBytes) return path_error("PackIndex", r.cls, r.id, "key longer than 80 bytes");
  IndexEntry e;
  e.id = r.id;
  e.key_bits = make_key_bits(r.key_number, r.segment_count, r.unique != 0);
  e.segments = r.segments;
  return DMUpdateIndex(r.cls, e) & 0xFF;
}

}  // namespace dblib
