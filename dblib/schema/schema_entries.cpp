/*
 * Converts schema entries and records between their little-endian bytes and plain structures. The
 * lowest layer packs and splits single words of bit fields; above it, the record coders copy field
 * by field at the layout's offsets, the class coder using the index and attribute coders and the
 * raw index coder using the path coder. Decoded structures own their data and outlive the lock on
 * the bytes they came from. The record coders take no buffer length, so the caller must supply a
 * whole record. There is no shared state.
 */
#include "dblib/schema/schema_entries.h"

#include <cstring>

#include "platform/dos/le_bytes.h"

namespace dblib {

using namespace schema;

// Each field is masked before it is shifted, so a value that is too wide loses its high bits
// instead of spilling into its neighbour: an offset of 2050 in 11 bits is stored as 2. The casts
// keep the shifts unsigned for the fields at the top of the word.
std::uint32_t pack_key_segment(const KeySegmentParts& p) {
  return (p.type & kSegTypeMask) |
         (static_cast<std::uint32_t>(p.offset & kSegOffsetMask) << kSegOffsetShift) |
         (p.record_number ? kSegRecNumBit : 0u) |
         (static_cast<std::uint32_t>(p.element_length & kSegElemLenMask) << kSegElemLenShift) |
         (static_cast<std::uint32_t>(p.element_count & kSegCountWordMask) << kSegCountWordShift);
}

// Shifts first and masks second, because the masks describe the field at bit 0. Parts that were in
// range when packed come back unchanged.
KeySegmentParts split_key_segment(std::uint32_t w) {
  KeySegmentParts p;
  p.type = static_cast<std::uint8_t>(w & kSegTypeMask);
  p.offset = static_cast<std::uint16_t>((w >> kSegOffsetShift) & kSegOffsetMask);
  p.record_number = (w & kSegRecNumBit) != 0;
  p.element_length = static_cast<std::uint8_t>((w >> kSegElemLenShift) & kSegElemLenMask);
  p.element_count = static_cast<std::uint16_t>((w >> kSegCountWordShift) & kSegCountWordMask);
  return p;
}

// The four fields take 27 bits and the rest of the word is left zero. Splitting a stored word and
// packing it again therefore drops anything outside those fields.
std::uint32_t pack_locator(const LocatorParts& p) {
  return (p.type & kLocTypeMask) | (static_cast<std::uint32_t>(p.dims & kLocDimsMask) << kLocDimsShift) |
         (static_cast<std::uint32_t>(p.offset & kLocOffsetMask) << kLocOffsetShift) |
         (static_cast<std::uint32_t>(p.length & kLocLengthMask) << kLocLengthShift);
}

LocatorParts split_locator(std::uint32_t w) {
  LocatorParts p;
  p.type = static_cast<std::uint8_t>(w & kLocTypeMask);
  p.dims = static_cast<std::uint8_t>((w >> kLocDimsShift) & kLocDimsMask);
  p.offset = static_cast<std::uint16_t>((w >> kLocOffsetShift) & kLocOffsetMask);
  p.length = static_cast<std::uint16_t>((w >> kLocLengthShift) & kLocLengthMask);
  return p;
}

// The locator stays packed, so encoding a decoded entry writes back the identical word; use
// split_locator to read its parts.
AttributeEntry decode_attribute(const std::uint8_t* p) {
  AttributeEntry e;
  e.id = le::get_i16(p + kAttIdOff);
  e.nested_class = le::get_i16(p + kAttNestedClassOff);
  e.dim1 = le::get_i16(p + kAttDim1Off);
  e.dim2 = le::get_i16(p + kAttDim2Off);
  e.locator = le::get_u32(p + kAttLocatorOff);
  return e;
}

void encode_attribute(std::uint8_t* p, const AttributeEntry& e) {
  le::put_i16(p + kAttIdOff, e.id);
  le::put_i16(p + kAttNestedClassOff, e.nested_class);
  le::put_i16(p + kAttDim1Off, e.dim1);
  le::put_i16(p + kAttDim2Off, e.dim2);
  le::put_u32(p + kAttLocatorOff, e.locator);
}

IndexEntry decode_index(const std::uint8_t* p) {
  IndexEntry e;
  e.id = le::get_i16(p + kIdxIdOff);
  e.key_bits = le::get_u16(p + kIdxKeyBitsOff);
  // All segment words are copied whatever the count in key_bits says. Readers must stop at
  // segment_count(), and words past it survive a decode and encode.
  for (std::size_t i = 0; i < kMaxSegments; ++i) e.segments[i] = le::get_u32(p + kIdxSegmentsOff + 4 * i);
  return e;
}

void encode_index(std::uint8_t* p, const IndexEntry& e) {
  le::put_i16(p + kIdxIdOff, e.id);
  le::put_u16(p + kIdxKeyBitsOff, e.key_bits);
  for (std::size_t i = 0; i < kMaxSegments; ++i) le::put_u32(p + kIdxSegmentsOff + 4 * i, e.segments[i]);
}

// Numbers too large for their bits are cut, not refused, so callers must keep them in range. The
// accessors of IndexEntry read the three parts back with the same constants.
std::uint16_t make_key_bits(int key_number, int segment_count, bool unique) {
  return static_cast<std::uint16_t>((key_number & kKeyNumberMask) |
                                    ((segment_count & kSegCountMask) << kSegCountShift) |
                                    (unique ? kUniqueBit : 0));
}

std::string get_field_text(const std::uint8_t* field, std::size_t size) {
  // The length is tested before the byte is read, so a field filled to its end without a NUL is
  // not overrun.
  std::size_t n = 0;
  while (n < size && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

bool put_field_text(std::uint8_t* field, std::size_t size, std::string_view text) {
  // Using >= reserves one byte for the NUL: a 14-byte field takes at most 13 characters.
  if (size == 0 || text.size() >= size) return false;
  // Clearing the whole field first supplies the NUL and removes the tail of a longer earlier text.
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size());
  return true;
}

// Here p is the address of the number word, as held class records are handed out, not of the kind
// word before it.
ClassRecord decode_class(const std::uint8_t* p) {
  ClassRecord c;
  c.cls = le::get_i16(p + kClsClassOff);
  c.subtype = le::get_i16(p + kClsSubtypeOff);
  c.attribute_count = le::get_i16(p + kClsAttrCountOff);
  c.reserved1 = le::get_i16(p + kClsReserved1Off);
  c.index_count = le::get_i16(p + kClsIndexCountOff);
  c.record_number_attribute = le::get_i16(p + kClsRecNumAttrOff);
  c.file_name = get_field_text(p + kClsFileNameOff, kClsFileNameSize);
  c.type = le::get_i16(p + kClsTypeOff);
  c.default_subtype = le::get_i16(p + kClsDefaultSubtypeOff);
  c.object_type = p[kClsObjectTypeOff];
  c.reserved2 = p[kClsReserved2Off];
  c.record_length = le::get_u16(p + kClsRecordLengthOff);
  c.extra_length = le::get_u16(p + kClsExtraLengthOff);
  // Every index and attribute slot is decoded, used or not, so the full record must be readable.
  // The two counts are copied as stored and are not checked against the slots.
  for (std::size_t i = 0; i < kMaxIndexes; ++i)
    c.indexes[i] = decode_index(p + kClsIndexesOff + i * kIndexEntrySize);
  for (std::size_t i = 0; i < kMaxAttributes; ++i)
    c.attributes[i] = decode_attribute(p + kClsAttributesOff + i * kAttributeEntrySize);
  return c;
}

bool encode_class(std::uint8_t* p, const ClassRecord& c) {
  // Testing the length up front means the put_field_text call below cannot fail, which is why its
  // result is not looked at.
  if (c.file_name.size() >= kClsFileNameSize) return false;
  // Bytes that no field covers become zero, so equal structures encode to equal bytes.
  std::memset(p, 0, kClassRecordSize);
  le::put_i16(p + kClsClassOff, c.cls);
  le::put_i16(p + kClsSubtypeOff, c.subtype);
  le::put_i16(p + kClsAttrCountOff, c.attribute_count);
  le::put_i16(p + kClsReserved1Off, c.reserved1);
  le::put_i16(p + kClsIndexCountOff, c.index_count);
  le::put_i16(p + kClsRecNumAttrOff, c.record_number_attribute);
  put_field_text(p + kClsFileNameOff, kClsFileNameSize, c.file_name);
  le::put_i16(p + kClsTypeOff, c.type);
  le::put_i16(p + kClsDefaultSubtypeOff, c.default_subtype);
  p[kClsObjectTypeOff] = c.object_type;
  p[kClsReserved2Off] = c.reserved2;
  le::put_u16(p + kClsRecordLengthOff, c.record_length);
  le::put_u16(p + kClsExtraLengthOff, c.extra_length);
  // Unused slots are written too; entries left at their defaults come out as zeros.
  for (std::size_t i = 0; i < kMaxIndexes; ++i)
    encode_index(p + kClsIndexesOff + i * kIndexEntrySize, c.indexes[i]);
  for (std::size_t i = 0; i < kMaxAttributes; ++i)
    encode_attribute(p + kClsAttributesOff + i * kAttributeEntrySize, c.attributes[i]);
  return true;
}

TypeRecord decode_type(const std::uint8_t* p) {
  TypeRecord t;
  t.type = le::get_i16(p + kTypTypeOff);
  t.subtype = le::get_i16(p + kTypSubtypeOff);
  t.value = le::get_i16(p + kTypValueOff);
  t.name = get_field_text(p + kTypNameOff, kTypNameSize);
  t.path = get_field_text(p + kTypPathOff, kTypPathSize);
  return t;
}

// The ids and the subscripts are two separate runs of 16-bit words, the subscripts stored level by
// level. With four per level, subscript 1 of level 2 is word 4 * 2 + 1 = 9, at byte 18 of its run.
AttributePath decode_path(const std::uint8_t* p) {
  AttributePath path;
  for (std::size_t l = 0; l < kPathLevels; ++l) {
    path.ids[l] = le::get_i16(p + kPathIdsOff + 2 * l);
    for (std::size_t s = 0; s < kPathSubscripts; ++s)
      path.subscripts[l][s] = le::get_i16(p + kPathSubscriptsOff + 2 * (kPathSubscripts * l + s));
  }
  return path;
}

void encode_path(std::uint8_t* p, const AttributePath& path) {
  for (std::size_t l = 0; l < kPathLevels; ++l) {
    le::put_i16(p + kPathIdsOff + 2 * l, path.ids[l]);
    for (std::size_t s = 0; s < kPathSubscripts; ++s)
      le::put_i16(p + kPathSubscriptsOff + 2 * (kPathSubscripts * l + s), path.subscripts[l][s]);
  }
}

AttributePath make_path(std::initializer_list<std::int16_t> ids) {
  AttributePath path;
  // A new AttributePath holds zeros, so both arrays must be set to -1 before the ids go in. For
  // the ids 5 and 7 the result is 5, 7, -1, -1.
  path.ids.fill(-1);
  for (auto& level : path.subscripts) level.fill(-1);
  std::size_t l = 0;
  for (std::int16_t id : ids) {
    // Ids beyond the last level are dropped without notice.
    if (l == kPathLevels) break;
    path.ids[l++] = id;
  }
  return path;
}

// The raw form keeps type, dims, offset and length in fields of their own, where the class
// record's attribute entry packs them into one locator.
RawAttributeRecord decode_raw_attribute(const std::uint8_t* p) {
  RawAttributeRecord r;
  r.cls = le::get_i16(p + kRawAttClassOff);
  r.id = le::get_i16(p + kRawAttIdOff);
  r.type = p[kRawAttTypeOff];
  r.dims = p[kRawAttDimsOff];
  r.nested_class = le::get_i16(p + kRawAttNestedOff);
  r.offset = le::get_i16(p + kRawAttOffsetOff);
  r.length = le::get_i16(p + kRawAttLengthOff);
  r.dim1 = le::get_i16(p + kRawAttDim1Off);
  r.dim2 = le::get_i16(p + kRawAttDim2Off);
  return r;
}

void encode_raw_attribute(std::uint8_t* p, const RawAttributeRecord& r) {
  std::memset(p, 0, kRawAttributeSize);
  le::put_i16(p + kRawAttClassOff, r.cls);
  le::put_i16(p + kRawAttIdOff, r.id);
  p[kRawAttTypeOff] = r.type;
  p[kRawAttDimsOff] = r.dims;
  le::put_i16(p + kRawAttNestedOff, r.nested_class);
  le::put_i16(p + kRawAttOffsetOff, r.offset);
  le::put_i16(p + kRawAttLengthOff, r.length);
  le::put_i16(p + kRawAttDim1Off, r.dim1);
  le::put_i16(p + kRawAttDim2Off, r.dim2);
}

RawIndexRecord decode_raw_index(const std::uint8_t* p) {
  RawIndexRecord r;
  r.cls = le::get_i16(p + kRawIdxClassOff);
  r.id = le::get_i16(p + kRawIdxIdOff);
  r.key_number = p[kRawIdxKeyNumberOff];
  r.segment_count = p[kRawIdxSegCountOff];
  // Kept as the stored byte and not turned into a bool, so a value other than 0 or 1 is written
  // back as it was.
  r.unique = p[kRawIdxUniqueOff];
  for (std::size_t i = 0; i < kMaxSegments; ++i) {
    r.paths[i] = decode_path(p + kRawIdxPathsOff + i * kAttributePathSize);
    r.segments[i] = le::get_u32(p + kRawIdxSegmentsOff + 4 * i);
  }
  return r;
}

void encode_raw_index(std::uint8_t* p, const RawIndexRecord& r) {
  std::memset(p, 0, kRawIndexSize);
  le::put_i16(p + kRawIdxClassOff, r.cls);
  le::put_i16(p + kRawIdxIdOff, r.id);
  p[kRawIdxKeyNumberOff] = r.key_number;
  p[kRawIdxSegCountOff] = r.segment_count;
  p[kRawIdxUniqueOff] = r.unique;
  for (std::size_t i = 0; i < kMaxSegments; ++i) {
    encode_path(p + kRawIdxPathsOff + i * kAttributePathSize, r.paths[i]);
    le::put_u32(p + kRawIdxSegmentsOff + 4 * i, r.segments[i]);
  }
}

// The locator's dims decides which dimensions count, so leftover values are ignored: with dim1 10
// and dim2 4, dims 0 gives 1, dims 1 gives 10, and dims 2 or 3 gives 40. A counted dimension of
// zero makes the result zero.
int attribute_element_count(const AttributeEntry& e) {
  int dims = split_locator(e.locator).dims;
  int n = 1;
  if (dims >= 1) n *= e.dim1;
  if (dims >= 2) n *= e.dim2;
  return n;
}

}  // namespace dblib
