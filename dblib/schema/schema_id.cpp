/*
 * Gives the record sizes of each schema kind and packs kind, number and subtype into one 32-bit
 * id, which dmSchemaSplit takes apart again. Packing never fails: a part that does not fit is
 * logged and cut to its bits, and the split returns the kind code, not the kind. Read and write
 * sizes differ only for kind 9030, allocated at 2002 bytes and written with 12.
 */
#include "dblib/schema/schema_id.h"

#include "dblib/base/msg_log.h"
#include "dblib/base/profile.h"
#include "dblib/schema/schema_layout.h"
#include "platform/dos/le_bytes.h"

namespace dblib {

int schema_kind_code(std::int16_t kind) {
  switch (kind) {
    case kKindType: return 2;
    case kKindClass: return 0;
    case kKind9020: return 3;
    case kKind9030: return 1;
    case kKindScreen: return 4;
    case kKindLocate: return 5;
    default: return 6;
  }
}

std::uint16_t schema_read_size(std::int16_t kind) {
  switch (kind) {
    case kKindType: return 108;
    case kKind9020: return 50;
    case kKindScreen: return 562;
    case kKindLocate: return 76;
    default: return 2002;  // classes, kind 9030 and any other kind
  }
}

std::uint16_t SchemaBufferSize(std::int16_t kind) {
  switch (kind) {
    case kKindType: return 108;
    case kKind9020: return 50;
    case kKind9030: return 12;
    case kKindScreen: return 562;
    case kKindLocate: return 76;
    default: return 2002;
  }
}

std::uint16_t SchemaRecordSize(const std::uint8_t* kind_word) {
  std::int16_t kind = le::get_i16(kind_word);
  if (kind != kKindClass) return SchemaBufferSize(kind);
  // The kind word stands 4 bytes into the record, the class body 2 behind it.
  int count = le::get_i16(kind_word + 2 + schema::kClsAttrCountOff);
  if (count < 0) count = 0;
  if (count > static_cast<int>(schema::kMaxAttributes)) count = schema::kMaxAttributes;
  // 922 is the 6 bytes before the number word plus the 916 up to the attribute table: 3 attributes
  // need 958 bytes, the full 90 need 2002.
  return static_cast<std::uint16_t>(922 + 12 * count);
}

SchemaId dmSchemaType(std::int16_t kind, std::int16_t number, std::int16_t subtype) {
  const ProfileTable& pt = profile_table();
  const bool mi = pt.short_texts;
  int code = schema_kind_code(kind);
  int sub = subtype;
  switch (kind) {
    case kKindType:
    case kKindScreen:
    case kKindLocate:
      // Folded before the range check, so a negative subtype of these kinds is not logged: -1
      // becomes 16383.
      if (sub < 0) sub &= 0x3FFF;
      break;
    case kKind9030:
      // Brings 20000 to 25383 down to 11000 to 16383, which fits 14 bits; larger values are still
      // logged and masked.
      if (sub >= 20000) sub -= 9000;
      break;
    case kKindClass:
    case kKind9020: break;
    default: log_line(pt.texts.schema_invalid_kind, kind, number, subtype); break;
  }
  if (number < 0) {
    if (mi)
      log_line("ST(%d,%d,%d): type", kind, number, subtype);
    else
      log_line("? Type %d mapped to %d", number, number & 0x7FFF);
  }
  if (sub < 0 || sub > 0x3FFF) {
    if (mi)
      log_line("ST(%d,%d,%d): subType", kind, number, subtype);
    else
      log_line("? SubType %d mapped to %d", sub, sub & 0x3FFF);
  }
  // Class 5 with subtype 0 gives 5 << 14 = 81920. Codes 4 to 6 set bit 31, so those ids are
  // negative, yet they stay clear of the work areas -100 to -1, whose top three bits would be code
  // 7.
  std::uint32_t id = (static_cast<std::uint32_t>(code) << 29) |
                     ((static_cast<std::uint32_t>(number) & 0x7FFF) << 14) |
                     (static_cast<std::uint32_t>(sub) & 0x3FFF);
  return static_cast<SchemaId>(id);
}

SchemaIdParts dmSchemaSplit(SchemaId id) {
  std::uint32_t u = static_cast<std::uint32_t>(id);
  return {static_cast<int>(u >> 29), static_cast<int>((u >> 14) & 0x7FFF), static_cast<int>(u & 0x3FFF)};
}

}  // namespace dblib
