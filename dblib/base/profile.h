// The run-time profile of the database library.
//
// The library is built once and serves two programs whose behaviour differs
// in small, documented ways (lock-cache rules, swap-file units, trace and
// dump texts, memory sources). The host selects its profile once at
// start-up, before it makes its first pool (install_library_seams of
// dblib/member/library_seams.h does it); every difference is a field of the
// profile's table below, which the code that differs reads.
#pragma once

#include <cstdint>

namespace dblib {

enum class Profile : std::uint8_t {
  Deltas,        // the research-database update program (the default)
  MemberImport,  // the member-data importer
};

// The trace and dump texts that differ between the profiles and take the
// same values in both (memberimport's are the short forms).
struct ProfileTexts {
  const char* free_nested;             // free_chunk of a nested pool: names, total, max, outs, ins
  const char* check_signature;         // check_chunks: pool, address, label
  const char* check_total;             // check_chunks: pool, found, total
  const char* crunch_two_free;         // crunch_chunks: pool (deltas's text names none)
  const char* close_chunk;             // close_chunk: pool, total, max, outs, ins
  const char* dump_null;               // dump_chunks(NULL)
  const char* dump_cache_line;         // dump_chunks, "Cache" object: id, class, subtype, size, age, flags
  const char* dump_line;               // dump_chunks, other: label, size, age, flags
  const char* dump_size_mismatch;      // dump_chunks: found, total
  const char* swap_not_found;          // find_disk_chunk: pool, id, address
  const char* swap_no_buffer;          // find_disk_chunk: pool, id, address
  const char* schema_invalid_kind;     // dmSchemaType: kind, number, subtype
  const char* dump_class;              // DumpClass: class, object type, length, type, subtype
  const char* dump_attribute;          // DumpClass: type name, id, dims, offset, length, ...
  const char* dump_index_count;        // DumpClass: count
  const char* dump_index;              // DumpClass: id, unique
  const char* dump_segment;            // DumpClass: type, offset, count, length
  const char* const* attribute_types;  // DumpClass: the 8 attribute type names
  const char* too_many_indexes;        // DMUpdateIndex: class, index id, the most
};

// What the profiles do differently. Sizes and switches by layer.
struct ProfileTable {
  Profile profile;
  // Trace and dump texts in the short form, where the two forms also take
  // different values (dmSchemaType's mapping notes), and the short labels of
  // schema-record sub-chunks ("(sys1)" rather than "TEMP #1").
  bool short_texts;
  ProfileTexts texts;
  int id_label_width;  // of "* id *" labels

  // Pools.
  bool general_allocator;         // pool blocks, temporary blocks and the flat cache come from the
                                  // general allocator's seams when they are installed
  bool locked_chunk_list;         // schema-record locks kept in the locked-chunk list (its seams)
  bool swap_out_on_first_retry;   // a failing allocation first writes sub-chunks out (else only
                                  // with a flat cache)
  bool lock_cache_mismatch_note;  // a relock at another address is told to the host
  bool lock_cache_drops_oldest;   // a full lock cache takes a new entry in place of its oldest
  bool trace_filter;              // the ZUL trace filter
  std::uint32_t currents_size;    // bytes of the "Currents" pool
  bool currents_reused;           // OpenCurrents hands back a pool made before
  std::uint32_t swap_unit_bytes;  // the swap file's geometry
  std::uint32_t swap_bitmap_bytes;
  std::uint32_t swap_max_entries;

  // Schema.
  std::uint32_t schema_record_extra;  // bytes the schema-record pool gets beyond the kinds' caches
  bool cache_beyond_64k;              // "Cache" may take the largest chunk, else at most 64K
  bool frees_only_screens;            // DMFreeSchema frees screen and locate records only

  // Record-manager files.
  bool quiet_file_log;         // no "BT: closing" lines
  bool schema_slot_by_number;  // bt_create spares the schema file by the slot it was opened in

  // Objects.
  bool cached_object_page;    // the object-table page used last stays locked
  int object_page_entries;    // entries of an object-table page
  bool search_checks;         // searches trace and check class words; else the research check first
  bool variable_class_files;  // a missing class file is made by the installed creator

  // Configuration records.
  bool sized_config_objects;  // objects made to their payload and written with DMWriteEx

  // Dates.
  int year_00;  // the year a two-digit "00" means
};

void set_profile(Profile p);
Profile profile();
// The table of the selected profile.
const ProfileTable& profile_table();

}  // namespace dblib
