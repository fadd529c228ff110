/*
 * Keeps two constant tables of texts, sizes and switches, and one pointer that says which is in
 * force. set_profile moves the pointer, and profile() and profile_table() both read through it, so
 * the tag and the table cannot disagree. Until the first set_profile the pointer names kDeltas.
 * The pointer is shared by the whole process and has no lock, so the choice belongs before other
 * threads start reading it.
 */
#include "dblib/base/profile.h"

namespace dblib {

namespace {

// This array and the short one below run in parallel: index 3 is "Float" here and "FLO" there, so
// an entry moved in one must move in the other. The longest names have nine letters, the width of
// "%9s" in this profile's dump_attribute.
const char* const kLongTypeNames[8] = {"Character", "Integer", "Long",      "Float",
                                       "Double",    "Text",    "Structure", "Object"};
// Three letters each, to fill the "%3s" of dump_attribute below; a longer name would push the
// columns after it to the right.
const char* const kShortTypeNames[8] = {"CHR", "INT", "LON", "FLO", "DOU", "TXT", "STR", "OBJ"};

// The object type has no name of its own in the stored dumps; "Object"
// ("OBJ") is this library's.
const ProfileTable kDeltas = {
    .profile = Profile::Deltas,
    .short_texts = false,
    .texts =
        {
            .free_nested = "free_chunk(%s): sub-chunk: %s total: %u max: %u outs: %u ins: %u",
            .check_signature = "check_chunks(%s,%s): corrupt signature '%s'",
            .check_total = "check_chunks(%s): %d found, %d total",
            .crunch_two_free = "crunch_chunks(): Two free chunks in a row!",
            .close_chunk = "close_chunk(%s): total: %u max: %u outs: %u ins: %u",
            .dump_null = "Attempt to dump_chunks(NULL)",
            .dump_cache_line = "%3ld %5d %4d %4d %6ld %4s",
            .dump_line = "%14s %4d %6ld %4s",
            .dump_size_mismatch = "dump_chunks(): total size mis-match is %d should be %d",
            .swap_not_found = "find_disk_chunk(%s,%ld,%s): NOT FOUND",
            .swap_no_buffer = "find_disk_chunk(%s,%ld,%s): !px NOT SUPPORTED",
            .schema_invalid_kind = "dmSchemaType(%d,%d,%d): invalid class",
            .dump_class = "Class: %5d ObjType: %-10s ClassLen: %4d Type: %2d SubType: %d",
            .dump_attribute = "\t%9s %5d %1d %4d %4d %1d [%3d][%3d]",
            .dump_index_count = "Index Count: %2d",
            .dump_index = "Index: %5d Unique: %1d",
            .dump_segment = "Segment: type %1d offset %4d count %4d len %4d",
            .attribute_types = kLongTypeNames,
            .too_many_indexes = "DMUpdateIndex(%d,%d): attempt to add more than %d indexes",
        },
    .id_label_width = 12,
    .general_allocator = false,
    .locked_chunk_list = false,
    .swap_out_on_first_retry = false,
    .lock_cache_mismatch_note = true,
    .lock_cache_drops_oldest = true,
    .trace_filter = true,
    .currents_size = 6144,
    .currents_reused = false,
    .swap_unit_bytes = 32,
    .swap_bitmap_bytes = 4096,
    .swap_max_entries = 512,
    .schema_record_extra = 0,
    .cache_beyond_64k = false,
    .frees_only_screens = false,
    .quiet_file_log = false,
    .schema_slot_by_number = false,
    .cached_object_page = false,
    .object_page_entries = 40,
    .search_checks = true,
    .variable_class_files = false,
    .sized_config_objects = false,
    .year_00 = 1900,
};

// Each format must take the argument types of its kDeltas counterpart in the same order, since a
// caller passes one argument list whichever table is selected. With "P", 3 and 4, check_total
// gives "CC(P): 3 4" here and "check_chunks(P): 3 found, 4 total" there. A field left out of
// either table would silently become zero, false or null.
const ProfileTable kMemberImport = {
    .profile = Profile::MemberImport,
    .short_texts = true,
    .texts =
        {
            .free_nested = "FC(%s): sub: %s %u %u %u %u",
            .check_signature = "CC(%s,%s): sig '%s'",
            .check_total = "CC(%s): %d %d",
            .crunch_two_free = "CRC(%s): TF",
            .close_chunk = "CLC(%s): %u %u %u %u",
            .dump_null = "dump_chunks(NULL)",
            .dump_cache_line = "%3ld %5d %4d %4d %6ld %-5s ",
            .dump_line = "%14s %4d %6ld %-5s ",
            .dump_size_mismatch = "DC: Size mis-match %d (%d)",
            .swap_not_found = "FDC(%s,%ld,%s): gone",
            .swap_no_buffer = "FDC(%s,%ld,%s): !px",
            .schema_invalid_kind = "ST(%d,%d,%d): class",
            .dump_class = "CLASS: %5d %-10s %4d %2d %d",
            .dump_attribute = "\t%3s %5d %1d %4d %4d %1d [%3d][%3d]",
            .dump_index_count = "Indexes: %2d",
            .dump_index = "%5d %1d",
            .dump_segment = "SEG: %1d %4d %4d %4d",
            .attribute_types = kShortTypeNames,
            .too_many_indexes = "DMUI(%d,%d): %d",
        },
    .id_label_width = 10,
    .general_allocator = true,
    .locked_chunk_list = true,
    .swap_out_on_first_retry = true,
    .lock_cache_mismatch_note = false,
    .lock_cache_drops_oldest = false,
    .trace_filter = false,
    .currents_size = 12288,
    .currents_reused = true,
    .swap_unit_bytes = 256,
    .swap_bitmap_bytes = 512,
    .swap_max_entries = 128,
    .schema_record_extra = 10240,
    .cache_beyond_64k = true,
    .frees_only_screens = true,
    .quiet_file_log = true,
    .schema_slot_by_number = true,
    .cached_object_page = true,
    .object_page_entries = 32,
    .search_checks = false,
    .variable_class_files = true,
    .sized_config_objects = true,
    .year_00 = 2000,
};

// Initialised with a constant address, so it is already valid while other files' static objects
// are being constructed.
const ProfileTable* g_table = &kDeltas;

}  // namespace

// Every value but MemberImport selects kDeltas, so a new enumerator would fall back to it until it
// is handled here.
void set_profile(Profile p) { g_table = p == Profile::MemberImport ? &kMemberImport : &kDeltas; }
Profile profile() { return g_table->profile; }
// The tables live as long as the program, so the reference stays valid, but one kept across a
// set_profile still reads the earlier table.
const ProfileTable& profile_table() { return *g_table; }

}  // namespace dblib
