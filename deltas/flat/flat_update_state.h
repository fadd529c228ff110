// The program-wide state of a flat-class update (deltas/flat/flat_update.h),
// shared by the selection and record routines, the rebuild and the index
// sort. One flat class is worked on at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dblib/flat/flat_layout.h"
#include "dblib/objects/object_table.h"
#include "dblib/pool/chunk.h"
#include "dblib/schema/schema_entries.h"
#include "dblib/schema/schema_guards.h"
#include "deltas/flat/flat_keys.h"
#include "platform/dos/dos_file.h"

namespace deltas {

// What the rebuild knows of each record slot of the class.
enum class SlotState : std::uint8_t { Live, Kept, Free };

struct UnDeltaState {
  std::int16_t flat_flag = 0;
  std::int16_t flat_slot = -1;  // the library's flat slot holding the class's ".dat"
  dos::Handle data = -1;        // the slot's open ".dat"
  dos::Handle work = -1;        // deltas.zzz
  dos::Handle fresh = -1;       // deltas.xxx
  std::string fresh_name;       // where deltas.xxx is written
  std::string dat_name;         // the class's ".dat"
  bool dat_writable = true;     // the ".dat" may be written and replaced in its directory
  std::int16_t header_slots = -1;
  std::int16_t working_slots = -1;  // -1: not yet taken from the header
  std::int16_t header_free = 0;
  std::int16_t working_free = 0;
  std::int16_t free_head = -1;
  std::int16_t active = 0;

  // Work arrays of kMaxFlatRecords 16-bit entries each (get_chunk_memory).
  std::uint8_t* keep_list = nullptr;
  std::int16_t keep_count = 0;
  std::uint8_t* first_order = nullptr;
  std::uint8_t* index_order = nullptr;
  std::uint8_t* position_map = nullptr;
  std::uint8_t* secondary = nullptr;  // optional
  std::uint8_t* record_buffer = nullptr;
  std::uint8_t* key_block = nullptr;  // formatted as "KeyBuffer" for each index
  std::uint32_t key_block_size = 0;
  dblib::Chunk* key_chunk = nullptr;
  std::int32_t users = 0;

  // The selection.
  std::int16_t cls = -1;
  std::int16_t index_id = -1;
  dblib::ClassHold class_record;  // of cls
  dblib::IndexHold class_index;   // of (cls, index_id)
  dblib::TypeHold type_record;    // of (type, type_subtype)
  std::int16_t type = 0;
  std::int16_t type_subtype = 0;
  std::uint16_t record_length = 0;
  std::vector<dblib::IndexEntry> indexes;  // in the class record's order

  // The index being sorted.
  int index_position = 0;
  dblib::IndexEntry entry;
  std::int16_t key_length = -1;  // bytes the header records for the index
  int key_stride = 0;            // bytes each key takes in the sort buffers
  std::int32_t all_keys_size = 0;
  std::uint8_t* all_keys = nullptr;  // sub-chunk -20 of "KeyBuffer", locked, or none

  // Per slot: live, kept (written or kept by an item) or free.
  std::vector<SlotState> slot_state;
  // Per slot: its record in the class's ".dat" was deleted by this run. A
  // new record may take the slot, but the ".dat" that searches read still
  // shows the deleted one there, which must never reach the new record.
  std::vector<bool> deleted_from_dat;
  // The class is full and that was logged.
  bool full_reported = false;
  // Keys of the live records (first and unique indexes).
  FlatKeys keys;

  // Spinner.
  std::uint16_t spin_count = 0;
  int spin_phase = 0;
};

UnDeltaState& undelta_state();

// 16-bit entries of the work arrays (kept little-endian, as they are written).
std::uint16_t array_get(const std::uint8_t* a, int i);
void array_put(std::uint8_t* a, int i, std::uint16_t v);

// Stored record size of the selected class (record length + 4).
inline std::int64_t stored_size(const UnDeltaState& s) {
  return static_cast<std::int64_t>(s.record_length) + 4;
}
// Closes deltas.zzz and removes it (when it is open).
void close_and_remove_work_file(UnDeltaState& s);

// Reads or writes n bytes at an offset of a file; false on any failure or
// short transfer.
bool read_at(dos::Handle h, std::int64_t offset, void* buf, std::size_t n);
bool write_at(dos::Handle h, std::int64_t offset, const void* buf, std::size_t n);

// The ".dat" header of the selected class with these counts: its record
// length, its indexes' key lengths and the record-area offset they imply.
dblib::FlatFileHeader class_flat_header(const UnDeltaState& s, std::int16_t slots, std::int16_t free,
                                        std::int16_t active, std::int16_t free_head);

// The progress box (type 2) with an action and a description, unless
// progress displays are off.
void flat_progress(const char* action, const std::string& description);
bool quiet_mode();

}  // namespace deltas
