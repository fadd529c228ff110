// Schema identifiers: the 32-bit id of a cached schema record (kind code,
// number, subtype) and the sizes of each kind's records.
#pragma once

#include <cstdint>

namespace dblib {

// Schema kinds.
enum SchemaKind : std::int16_t {
  kKindType = 9000,   // TypeRecord: file group
  kKindClass = 9010,  // ClassRecord
  kKind9020 = 9020,
  kKind9030 = 9030,
  kKindScreen = 9040,  // ScreenRecord
  kKindLocate = 9050,  // LocateRecord
};

// Class numbers of the schema's own kinds, 9000 to 9050 in steps of 10:
// such a class has no directory of its own.
inline constexpr std::int16_t kFirstSchemaKind = kKindType;
inline constexpr std::int16_t kLastSchemaKind = kKindLocate;
inline constexpr std::int16_t kSchemaKindStep = 10;
constexpr bool is_schema_kind_class(int cls) {
  return cls >= kFirstSchemaKind && cls <= kLastSchemaKind && cls % kSchemaKindStep == 0;
}
// Classes 9010 to 9060 in steps of 10 never get a data file of their own.
inline constexpr std::int16_t kFirstFilelessClass = kKindClass;
inline constexpr std::int16_t kLastFilelessClass = 9060;
constexpr bool is_fileless_class(int cls) {
  return cls >= kFirstFilelessClass && cls <= kLastFilelessClass && cls % kSchemaKindStep == 0;
}
// Every kind, in the order start-up sizes their caches.
inline constexpr SchemaKind kSchemaKinds[] = {kKindType, kKindClass,  kKind9030,
                                              kKind9020, kKindScreen, kKindLocate};

using SchemaId = std::int32_t;

struct SchemaIdParts {
  int kind_code = 0;  // bits 29-31
  int number = 0;     // bits 14-28
  int subtype = 0;    // bits 0-13
};

// The kind code packed into a SchemaId: 2, 0, 3, 1, 4, 5 for kinds 9000 to
// 9050; 6 for any other kind.
int schema_kind_code(std::int16_t kind);
// Bytes DMGetSchema first allocates for a record of the kind.
std::uint16_t schema_read_size(std::int16_t kind);
// Bytes a record of the kind is written with (SchemaBufferSize).
std::uint16_t SchemaBufferSize(std::int16_t kind);
// Bytes a record really needs: the write size, except for a class record:
// 922 + 12 x its attribute count (record: the kind word of a cached record).
std::uint16_t SchemaRecordSize(const std::uint8_t* kind_word);

// Packs kind, number and subtype, logging parts that do not fit.
SchemaId dmSchemaType(std::int16_t kind, std::int16_t number, std::int16_t subtype);
SchemaIdParts dmSchemaSplit(SchemaId id);

// Ids -100 to -1 are the pools' own work areas, never schema records.
inline bool is_work_area_id(std::int32_t id) { return id >= -100 && id <= -1; }

}  // namespace dblib
