// The schema cache: schema records read on demand from `_Schema.btr` into
// the nested pool "SchemaCache:102", one sub-chunk per record whose id is
// the record's SchemaId; their write-back, the typed accessors, the purge
// and the cache sizes taken from the environment.
//
// Every record handed out is locked once more and backed by at least its
// kind's write size, so that a later write of it or a look-up of an entry
// past its used ones stays inside its block. Every successful get is
// matched by one unlock or release.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "dblib/pool/chunk.h"
#include "dblib/schema/schema_id.h"

namespace dblib {

// The pools and the schema file's slot. The pointers are null before
// DMStartup and after DMShutdown, the slot -1.
struct SchemaState {
  bool started = false;
  Chunk* schema_pool = nullptr;   // "SchemaCache"
  Chunk* record_pool = nullptr;   // "SchemaCache:102"
  Chunk* object_pages = nullptr;  // "SchemaCache:100"
  Chunk* cache_pool = nullptr;    // "Cache"
  int schema_slot = -1;
};
SchemaState& schema_state();

// Places where later layers plug into the schema: the class-file table and
// the flat files. An empty seam does nothing.
struct SchemaSeams {
  // Closes every class file of the class-file table (DMSetType).
  std::function<void()> close_class_files;
  // The class (under its default subtype) is flat: free the flat cache and
  // close both flat files (DMForgetClass).
  std::function<void(std::int16_t cls, std::int16_t default_subtype)> forget_flat_class;
  // Free the flat cache and close both flat files (DMShutdown).
  std::function<void()> close_flat_files;
};
SchemaSeams& schema_seams();
// No schema and no seams, as before a start (chunks still open are not
// freed: the pools' own reset forgets them).
void reset_schema_state();

// Work areas of the schema pool.
constexpr std::int32_t kUpdateWorkId = -20;  // positioning buffer of UpdateSchemaRecord
constexpr std::int32_t kClassWorkId = -21;   // copy of a class record to be written

// Cache sizes in bytes: cache 100 (object-table pages, VKCH) and the kinds
// 9000 to 9050 (VKCT, VKCC, VKCI, VKCA, VKCS, VKCL). Each is clamped to what
// a 16-bit size holds, and cache 100 to at least one chunk header and a unit.
std::uint16_t CacheSize(int cache);
// A decimal environment setting, or the default when it is not set; clamped
// to 0 .. 65535.
std::uint32_t env_number(std::string_view name, std::uint32_t default_value);

// The generic record operations.
std::uint8_t* DMGetSchema(std::int16_t kind, std::int16_t number, std::int16_t subtype);
int DMUnlockSchema(std::int16_t kind, std::int16_t number, std::int16_t subtype);
void DMFreeSchema(std::int16_t kind, std::int16_t number, std::int16_t subtype);
// record: a kind word followed by number, subtype and body; 1 or 0.
int InsertSchemaRecord(const std::uint8_t* record);
int UpdateSchemaRecord(const std::uint8_t* record);

// Typed accessors: the address of the record's number word, locked.
std::uint8_t* DMGetType(std::int16_t type, std::int16_t subtype);
int DMUnlockType(std::int16_t type, std::int16_t subtype);
void DMFreeType(std::int16_t type, std::int16_t subtype);
std::uint8_t* DMGetScreen(std::int16_t screen, std::int16_t map);
int DMUnlockScreen(std::int16_t screen, std::int16_t map);
void DMFreeScreen(std::int16_t screen, std::int16_t map);
std::uint8_t* DMGetLocate(std::int16_t cls, std::int16_t locate);
int DMUnlockLocate(std::int16_t cls, std::int16_t locate);
void DMFreeLocate(std::int16_t cls, std::int16_t locate);

// Sets type, subtype, value, name and path of the cached TypeRecord, which
// stays locked for the rest of the run (never written to `_Schema.btr`).
// 0 (nothing changed) when the name or the path does not fit its field with
// its NUL (a log line names each such field and what it holds), or the
// record cannot be had; else 1.
int DMSetType(std::int16_t type, std::int16_t subtype, std::string_view name, std::string_view path,
              std::int16_t value);
// Copies at most n characters of the path into the TypeRecord's path field.
// 0 (nothing changed, and a log line) when they do not fit the field with
// its NUL.
int DMSetTypePath(std::int16_t type, std::int16_t subtype, std::string_view path, std::size_t n);

// Frees every cached record that is neither a TypeRecord nor locked; 0.
int PurgeSchemaCache();

}  // namespace dblib
