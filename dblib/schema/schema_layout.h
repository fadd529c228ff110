// Byte layouts of the schema: the records of `_Schema.btr` (and of the
// schema cache, which holds them in the same form), the entries of a class
// record, and the three raw files the schema is built from.
//
// Every layout is little-endian and read or written only through the
// accessors of platform/dos/le_bytes.h with the offsets named here.
//
//   SchemaRecord   class(2) reserved(2) kind(2) | number(2) subtype(2) body...
//                  a cached record is the same; the typed accessors hand out
//                  the address of the number word, where each kind's own
//                  field list below begins.
//   ClassRecord    1996 bytes from the number word (20 IndexEntry, 90 AttributeEntry)
//   TypeRecord     102 bytes     ScreenRecord 556 bytes     LocateRecord 70 bytes
//   _Class.raw     1996-byte ClassRecords
//   _Attribu.raw   20-byte RawAttributeRecords
//   _Index.raw     464-byte RawIndexRecords (ten 40-byte attribute paths)
#pragma once

#include <cstddef>
#include <cstdint>

namespace dblib::schema {

// --- SchemaRecord: the record of `_Schema.btr` ---------------------------------
constexpr std::size_t kRecClassOff = 0;     // 16-bit: 9999 (0 in a record made for an absent key)
constexpr std::size_t kRecReservedOff = 2;  // 16-bit: 0
constexpr std::size_t kRecKindOff = 4;      // 16-bit: 9000 .. 9050
constexpr std::size_t kRecNumberOff = 6;    // 16-bit
constexpr std::size_t kRecSubtypeOff = 8;   // 16-bit, as the caller passed it
constexpr std::size_t kRecBodyOff = 10;
constexpr std::int16_t kSchemaClass = 9999;
// The typed accessors point this far into a record (at the number word).
constexpr std::size_t kRecordView = kRecNumberOff;
// DMGetSchema points this far into a record (at the kind word).
constexpr std::size_t kKindView = kRecKindOff;
// The key of `_Schema.btr`: kind, number, subtype (three 16-bit integers).
constexpr std::size_t kSchemaKeySize = 6;

// --- ClassRecord (offsets from the number word) ---------------------------------
constexpr std::size_t kClsClassOff = 0;        // 16-bit signed
constexpr std::size_t kClsSubtypeOff = 2;      // 16-bit signed, 0
constexpr std::size_t kClsAttrCountOff = 4;    // 16-bit signed, at most 90
constexpr std::size_t kClsReserved1Off = 6;    // 16-bit
constexpr std::size_t kClsIndexCountOff = 8;   // 16-bit signed, at most 20
constexpr std::size_t kClsRecNumAttrOff = 10;  // 16-bit signed
constexpr std::size_t kClsFileNameOff = 12;    // 14 characters, NUL-terminated
constexpr std::size_t kClsFileNameSize = 14;
constexpr std::size_t kClsTypeOff = 26;            // 16-bit signed
constexpr std::size_t kClsDefaultSubtypeOff = 28;  // 16-bit signed
constexpr std::size_t kClsObjectTypeOff = 30;      // 8 bits: 8 = union
constexpr std::size_t kClsReserved2Off = 31;       // 8 bits
constexpr std::size_t kClsRecordLengthOff = 32;    // 16-bit unsigned
constexpr std::size_t kClsExtraLengthOff = 34;     // 16-bit unsigned
constexpr std::size_t kClsIndexesOff = 36;         // 20 x IndexEntry
constexpr std::size_t kMaxIndexes = 20;
constexpr std::size_t kIndexEntrySize = 44;
constexpr std::size_t kClsAttributesOff = kClsIndexesOff + kMaxIndexes * kIndexEntrySize;  // 916
constexpr std::size_t kMaxAttributes = 90;
constexpr std::size_t kAttributeEntrySize = 12;
constexpr std::size_t kClassRecordSize = kClsAttributesOff + kMaxAttributes * kAttributeEntrySize;
constexpr std::uint8_t kObjectTypeUnion = 8;
static_assert(kClsFileNameOff + kClsFileNameSize == kClsTypeOff);
static_assert(kClsExtraLengthOff + 2 == kClsIndexesOff);
static_assert(kClsAttributesOff == 916);
static_assert(kClassRecordSize == 1996);

// --- IndexEntry (44 bytes) -------------------------------------------------------
constexpr std::size_t kIdxIdOff = 0;        // 16-bit signed
constexpr std::size_t kIdxKeyBitsOff = 2;   // 16-bit: key number, segment count, unique
constexpr std::size_t kIdxSegmentsOff = 4;  // 10 x 32-bit KeySegment
constexpr std::size_t kMaxSegments = 10;
static_assert(kIdxSegmentsOff + kMaxSegments * 4 == kIndexEntrySize);
// Key bits.
constexpr std::uint16_t kKeyNumberMask = 0x1F;  // bits 0-4
constexpr int kSegCountShift = 5;               // bits 5-9
constexpr std::uint16_t kSegCountMask = 0x1F;
constexpr std::uint16_t kUniqueBit = 0x400;  // bit 10
// The segments of one index cover at most this many key bytes.
constexpr std::size_t kMaxKeyBytes = 80;

// --- KeySegment word ------------------------------------------------------------
// bits 0-2 value type, 3-13 offset, 14 record-number attribute, 15-20 element
// length, 21-31 element count.
constexpr std::uint32_t kSegTypeMask = 0x7;
constexpr int kSegOffsetShift = 3;
constexpr std::uint32_t kSegOffsetMask = 0x7FF;
constexpr std::uint32_t kSegRecNumBit = 1u << 14;
constexpr int kSegElemLenShift = 15;
constexpr std::uint32_t kSegElemLenMask = 0x3F;
constexpr int kSegCountWordShift = 21;
constexpr std::uint32_t kSegCountWordMask = 0x7FF;

// --- AttributeEntry (12 bytes) ----------------------------------------------------
constexpr std::size_t kAttIdOff = 0;           // 16-bit signed
constexpr std::size_t kAttNestedClassOff = 2;  // 16-bit signed
constexpr std::size_t kAttDim1Off = 4;         // 16-bit signed
constexpr std::size_t kAttDim2Off = 6;         // 16-bit signed
constexpr std::size_t kAttLocatorOff = 8;      // 32-bit locator
static_assert(kAttLocatorOff + 4 == kAttributeEntrySize);
// Locator: bits 0-2 type, 3-4 dimensions, 5-15 offset, 16-26 length.
constexpr std::uint32_t kLocTypeMask = 0x7;
constexpr int kLocDimsShift = 3;
constexpr std::uint32_t kLocDimsMask = 0x3;
constexpr int kLocOffsetShift = 5;
constexpr std::uint32_t kLocOffsetMask = 0x7FF;
constexpr int kLocLengthShift = 16;
constexpr std::uint32_t kLocLengthMask = 0x7FF;

// Attribute types.
enum AttrType : std::uint8_t {
  kAttrChar = 0,
  kAttrInteger = 1,
  kAttrLong = 2,
  kAttrFloat = 3,
  kAttrDouble = 4,
  kAttrText = 5,
  kAttrStructure = 6,
  kAttrObject = 7,
};
// Ids of the record-number attribute: at least 10000 and below 11000.
constexpr bool is_record_number_attribute(int id) { return id >= 10000 && id < 11000; }

// --- TypeRecord (102 bytes from the number word) ---------------------------------
constexpr std::size_t kTypTypeOff = 0;
constexpr std::size_t kTypSubtypeOff = 2;
constexpr std::size_t kTypValueOff = 4;
constexpr std::size_t kTypNameOff = 6;  // 32 characters
constexpr std::size_t kTypNameSize = 32;
constexpr std::size_t kTypPathOff = 38;  // 64 characters
constexpr std::size_t kTypPathSize = 64;
constexpr std::size_t kTypeRecordSize = 102;
static_assert(kTypNameOff + kTypNameSize == kTypPathOff);
static_assert(kTypPathOff + kTypPathSize == kTypeRecordSize);

// --- ScreenRecord (556 bytes from the number word) --------------------------------
constexpr std::size_t kScrScreenOff = 0;
constexpr std::size_t kScrMapOff = 2;
constexpr std::size_t kScrFieldCountOff = 4;  // at most 50
constexpr std::size_t kScrMaxFields = 50;
constexpr std::size_t kScrSubOff = 6;                              // 50 x 8 bits
constexpr std::size_t kScrLocateOff = kScrSubOff + kScrMaxFields;  // 50 x 16 bits
constexpr std::size_t kScrFieldOff = kScrLocateOff + 2 * kScrMaxFields;
constexpr std::size_t kScrValueTypeOff = kScrFieldOff + 2 * kScrMaxFields;
constexpr std::size_t kScrCountOff = kScrValueTypeOff + 2 * kScrMaxFields;
constexpr std::size_t kScrOffsetOff = kScrCountOff + 2 * kScrMaxFields;
constexpr std::size_t kScreenRecordSize = kScrOffsetOff + 2 * kScrMaxFields;
static_assert(kScreenRecordSize == 556);

// --- LocateRecord (70 bytes from the number word) ---------------------------------
constexpr std::size_t kLocClassOff = 0;
constexpr std::size_t kLocLocateOff = 2;
constexpr std::size_t kLocNameOff = 4;  // 20 characters
constexpr std::size_t kLocNameSize = 20;
constexpr std::size_t kLocAttributesOff = 24;  // 4 x 16 bits
constexpr std::size_t kLocDimensionsOff = 32;  // 16 x 16 bits
constexpr std::size_t kLocValueTypeOff = 64;
constexpr std::size_t kLocCountOff = 66;
constexpr std::size_t kLocOffsetOff = 68;
constexpr std::size_t kLocateRecordSize = 70;
static_assert(kLocNameOff + kLocNameSize == kLocAttributesOff);
static_assert(kLocAttributesOff + 4 * 2 == kLocDimensionsOff);
static_assert(kLocDimensionsOff + 16 * 2 == kLocValueTypeOff);
static_assert(kLocOffsetOff + 2 == kLocateRecordSize);

// Bodies of the kinds nothing in the system reads (from the number word).
constexpr std::size_t kKind9020RecordSize = 4 + 40;
constexpr std::size_t kKind9030RecordSize = 4 + 2;

// Sizes of whole records (from the class word) by kind.
static_assert(kRecordView + kTypeRecordSize == 108);
static_assert(kRecordView + kClassRecordSize == 2002);
static_assert(kRecordView + kKind9020RecordSize == 50);
static_assert(kRecordView + kKind9030RecordSize == 12);
static_assert(kRecordView + kScreenRecordSize == 562);
static_assert(kRecordView + kLocateRecordSize == 76);

// --- Create definition of `_Schema.btr` ----------------------------------------
constexpr std::size_t kDefRecordLengthOff = 0;
constexpr std::size_t kDefPageSizeOff = 2;
constexpr std::size_t kDefKeyCountOff = 4;
constexpr std::size_t kDefRecordCountOff = 6;
constexpr std::size_t kDefFileFlagsOff = 10;
constexpr std::size_t kDefReservedOff = 12;
constexpr std::size_t kDefPreallocOff = 14;
constexpr std::size_t kDefSegmentsOff = 16;
constexpr std::size_t kDefSegmentSize = 16;
// One key segment definition.
constexpr std::size_t kSegDefPositionOff = 0;
constexpr std::size_t kSegDefLengthOff = 2;
constexpr std::size_t kSegDefFlagsOff = 4;
constexpr std::size_t kSegDefTypeOff = 10;
constexpr std::size_t kSegDefNullOff = 11;
constexpr std::size_t kSchemaDefSegments = 3;
constexpr std::size_t kSchemaDefSize = kDefSegmentsOff + kSchemaDefSegments * kDefSegmentSize;
static_assert(kSchemaDefSize == 64);
constexpr std::uint16_t kSchemaFixedLength = 10;
constexpr std::uint16_t kSchemaPageSize = 2048;
constexpr std::uint16_t kSchemaFileFlags = 0x45;  // variable length, pre-allocation, 10% threshold
constexpr std::uint16_t kSchemaPrealloc = 32;
constexpr std::uint16_t kSegFlagsMore = 0x112;  // extended type, another segment follows, modifiable
constexpr std::uint16_t kSegFlagsLast = 0x102;  // extended type, modifiable
constexpr std::uint8_t kExtTypeInteger = 1;
// The work area the definition is built in.
constexpr std::int32_t kDefWorkId = -25;
constexpr std::uint16_t kDefWorkSize = 666;

// --- _Attribu.raw: RawAttributeRecord (20 bytes) -----------------------------------
constexpr std::size_t kRawAttClassOff = 0;
constexpr std::size_t kRawAttIdOff = 2;
constexpr std::size_t kRawAttTypeOff = 4;  // 8 bits
constexpr std::size_t kRawAttDimsOff = 5;  // 8 bits
constexpr std::size_t kRawAttNestedOff = 6;
constexpr std::size_t kRawAttOffsetOff = 8;
constexpr std::size_t kRawAttLengthOff = 10;
constexpr std::size_t kRawAttDim1Off = 12;
constexpr std::size_t kRawAttDim2Off = 14;
constexpr std::size_t kRawAttReservedOff = 16;  // 4 bytes
constexpr std::size_t kRawAttributeSize = 20;
static_assert(kRawAttReservedOff + 4 == kRawAttributeSize);

// --- Attribute path (40 bytes) -------------------------------------------------------
// Four attribute ids (levels 0-3), then four subscripts per level.
constexpr std::size_t kPathLevels = 4;
constexpr std::size_t kPathSubscripts = 4;
constexpr std::size_t kPathIdsOff = 0;
constexpr std::size_t kPathSubscriptsOff = 2 * kPathLevels;
constexpr std::size_t kAttributePathSize = kPathSubscriptsOff + 2 * kPathLevels * kPathSubscripts;
static_assert(kAttributePathSize == 40);

// --- _Index.raw: RawIndexRecord (464 bytes) ---------------------------------------------
constexpr std::size_t kRawIdxClassOff = 0;
constexpr std::size_t kRawIdxIdOff = 2;
constexpr std::size_t kRawIdxKeyNumberOff = 4;                                                   // 8 bits
constexpr std::size_t kRawIdxSegCountOff = 5;                                                    // 8 bits
constexpr std::size_t kRawIdxUniqueOff = 6;                                                      // 8 bits
constexpr std::size_t kRawIdxReservedOff = 7;                                                    // 17 bytes
constexpr std::size_t kRawIdxPathsOff = 24;                                                      // 10 x 40
constexpr std::size_t kRawIdxSegmentsOff = kRawIdxPathsOff + kMaxSegments * kAttributePathSize;  // 424
constexpr std::size_t kRawIndexSize = kRawIdxSegmentsOff + kMaxSegments * 4;
static_assert(kRawIdxReservedOff + 17 == kRawIdxPathsOff);
static_assert(kRawIdxSegmentsOff == 424);
static_assert(kRawIndexSize == 464);

}  // namespace dblib::schema
