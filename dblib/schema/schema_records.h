// Class records and their index and attribute entries as the schema cache
// holds them: look-ups that keep the class record locked, additions and
// replacements that rewrite it in `_Schema.btr`, and the whole-record
// writes. Addresses point at the class record's number word (the layout of
// dblib/schema/schema_layout.h).
#pragma once

#include <cstdint>

#include "dblib/schema/schema_entries.h"

namespace dblib {

// The class record, locked; nullptr when the library is not started, no
// memory could be had or the read failed. Always backed by the full
// 1996-byte record, so every entry can be looked up and the record written.
std::uint8_t* DMGetClass(std::int16_t cls);
// The same read, used while the schema is built.
std::uint8_t* DMLoadClass(std::int16_t cls);
// Unlocks the class record once; nothing for class 0 or below.
void DMReleaseClass(std::int16_t cls);
// Frees the cached class record when nobody holds it.
void DMDropClass(std::int16_t cls);
// Drops a class from the cache: releases it once per attribute and index
// and once more, closes its flat files (through the seam), and drops it.
void DMForgetClass(std::int16_t cls);

// The IndexEntry of that id; when absent and the table is not full, the
// zeroed first entry past the used ones (not counted); nullptr for a full
// table. The class record stays locked in every case: release it once.
std::uint8_t* DMGetIndex(std::int16_t cls, std::int16_t index_id);
void DMReleaseIndex(std::int16_t cls, std::int16_t index_id);
void DMUnlockClass(std::int16_t cls, std::int16_t id);
// The same for AttributeEntries.
std::uint8_t* DMClassAttribute(std::int16_t cls, std::int16_t attribute_id);
void DMReleaseAttribute(std::int16_t cls, std::int16_t attribute_id);
void DMUnlockClassEntry(std::int16_t cls, std::int16_t attribute_id);

// Add or replace an entry and rewrite the class record; 1 or 0.
int DMUpdateIndex(std::int16_t cls, const IndexEntry& entry);
int DMUpdateAttribute(std::int16_t cls, const AttributeEntry& entry);
// Store a 1996-byte class record as a new record of `_Schema.btr`, or
// rewrite it; 1 or 0.
int DMInsertClass(const std::uint8_t* class_record);
int DMWriteClass(const std::uint8_t* class_record);

// Bytes of the largest record of a file: the kinds' write sizes for 9000
// to 9050, 2048 for any negative value, else the class's record length +
// extra length + 4, at most 2048.
std::uint16_t ClassRecordSize(std::int16_t cls_or_kind);

// Decoded fields of a locked class record (at its number word).
int class_attribute_count(const std::uint8_t* rec);
int class_index_count(const std::uint8_t* rec);
std::uint16_t class_record_length(const std::uint8_t* rec);

}  // namespace dblib
