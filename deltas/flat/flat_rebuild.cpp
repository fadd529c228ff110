// The rebuild of an updated flat class: compaction of deltas.zzz, the
// sorted index blocks, the new file deltas.xxx beside the class's ".dat",
// its check, and the replacement of the ".dat" by it.
#include <algorithm>
#include <string>
#include <vector>

#include "dblib/base/msg_log.h"
#include "dblib/flat/flat_check.h"
#include "dblib/flat/flat_file.h"
#include "dblib/flat/flat_layout.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/schema/key_compare.h"
#include "deltas/flat/flat_update.h"
#include "deltas/flat/flat_update_state.h"
#include "deltas/flat/index_sort.h"
#include "platform/dos/dos_text.h"

namespace deltas {

namespace {

// Closes and removes a deltas.xxx that is not complete.
int drop_new_file(UnDeltaState& s, int result) {
  if (s.fresh >= 0) dos::close(s.fresh);
  s.fresh = -1;
  dos::remove(s.fresh_name);
  if (s.key_chunk) dblib::free_all_sub_chunks(s.key_chunk);
  s.all_keys = nullptr;
  return result;
}

// Moves the records that lie at or above the live count into the free
// slots below it (the largest record numbers first), so that the live
// records fill slots 0 .. live - 1. `order` holds the live record numbers
// ascending and is updated with the moves.
bool compact(UnDeltaState& s, std::vector<std::uint16_t>& order) {
  const std::size_t size = static_cast<std::size_t>(stored_size(s));
  int moves = 0;
  // Each step takes one slot off the free list, so no more steps than it holds.
  for (int guard = s.working_free; s.free_head != -1; --guard) {
    const std::int16_t slot = s.free_head;
    std::uint8_t link[2];
    if (guard <= 0 || slot < 0 || !read_at(s.work, slot * stored_size(s), link, 2)) return false;
    s.free_head = le::get_i16(link);
    --s.working_free;
    --s.working_slots;
    if (slot < s.active) {
      ++moves;
      if (moves > s.active) return false;
      std::uint16_t& r = order[static_cast<std::size_t>(s.active - moves)];
      if (!read_at(s.work, r * stored_size(s), s.record_buffer, size) ||
          !write_at(s.work, slot * stored_size(s), s.record_buffer, size))
        return false;
      r = static_cast<std::uint16_t>(slot);
    }
  }
  return s.working_slots == s.active && s.working_free == 0;
}

bool write_entries(UnDeltaState& s, std::uint8_t* array, int count) {
  return dos::write(s.fresh, array, 2 * static_cast<std::size_t>(count), nullptr) == dos::kOk;
}

// The records that stay, ascending: every slot that is not free. A record
// no item visited stays as it was (it is neither kept nor freed). False
// when the slots do not agree with the free count.
bool live_records(UnDeltaState& s, std::vector<std::uint16_t>* first) {
  int kept = 0;
  for (int n = 0; n < s.working_slots; ++n) {
    SlotState st = s.slot_state[static_cast<std::size_t>(n)];
    if (st == SlotState::Free) continue;
    first->push_back(static_cast<std::uint16_t>(n));
    kept += st == SlotState::Kept;
  }
  const int live = static_cast<int>(first->size());
  if (live != s.working_slots - s.working_free) {
    dblib::log_line("RebuildFlatFile: class %d has %d slots, %d free, but %d in use", s.cls, s.working_slots,
                    s.working_free, live);
    return false;
  }
  if (kept < live)
    dblib::log_line(
        "RebuildFlatFile: %d records of class %d not visited by the delta file are kept as they were",
        live - kept, s.cls);
  return true;
}

// Creates deltas.xxx and writes its header; kFlatOk or the failure.
int start_new_file(UnDeltaState& s, const dblib::FlatFileHeader& h) {
  if (dos::create(s.fresh_name, &s.fresh) != dos::kOk) {
    s.fresh = -1;
    dblib::log_line("RebuildFlatFile: cannot create %s", s.fresh_name.c_str());
    return kFlatNewFileFailed;
  }
  std::uint8_t header[dblib::flat::kHeaderSize];
  dblib::encode_flat_header(header, h);
  if (dos::write(s.fresh, header, sizeof header, nullptr) != dos::kOk) {
    dblib::log_line("RebuildFlatFile: cannot write %s", s.fresh_name.c_str());
    return drop_new_file(s, kFlatNewFileFailed);
  }
  return kFlatOk;
}

// Sorts the live records by each index and writes its blocks: the records
// in key order, then each slot's position in it. `first` is the order of
// the first index afterwards.
int write_index_blocks(UnDeltaState& s, const dblib::FlatFileHeader& h, std::vector<std::uint16_t>& first) {
  const int index_count = static_cast<int>(s.indexes.size());
  std::vector<std::uint16_t> order;
  for (int i = 0; i < index_count; ++i) {
    if (i > 0) flat_progress("Rebuilding", dos::format("Rebuilding Index %d of %d", i + 1, index_count));
    BeginIndexSort(i);
    if (i == 0) ShuffleOrder(first);
    order = first;
    if (int rc = SortOrderByKey(order)) return drop_new_file(s, rc);
    if (i == 0) first = order;
    for (int k = 0; k < s.active; ++k) array_put(s.index_order, k, order[static_cast<std::size_t>(k)]);
    for (int r = 0; r < h.slots; ++r) array_put(s.position_map, r, 0xFFFF);
    for (int k = 0; k < s.active; ++k)
      if (order[static_cast<std::size_t>(k)] < h.slots)
        array_put(s.position_map, order[static_cast<std::size_t>(k)], static_cast<std::uint16_t>(k));
    if (i == 1 && s.secondary) std::copy(s.position_map, s.position_map + 2 * h.slots, s.secondary);
    if (!write_entries(s, s.index_order, s.active) || !write_entries(s, s.position_map, h.slots)) {
      dblib::log_line("RebuildFlatFile: cannot write %s", s.fresh_name.c_str());
      return drop_new_file(s, kFlatNewFileFailed);
    }
    dblib::free_all_sub_chunks(s.key_chunk);
    s.all_keys = nullptr;
  }
  return kFlatOk;
}

// Copies the compacted records into deltas.xxx and closes it.
int copy_records(UnDeltaState& s, const dblib::FlatFileHeader& h) {
  const std::size_t size = static_cast<std::size_t>(stored_size(s));
  for (int n = 0; n < s.working_slots; ++n) {
    if (!read_at(s.work, n * stored_size(s), s.record_buffer, size) ||
        dos::write(s.fresh, s.record_buffer, size, nullptr) != dos::kOk) {
      dblib::log_line("RebuildFlatFile: cannot copy record %d into %s", n, s.fresh_name.c_str());
      return drop_new_file(s, kFlatNewFileFailed);
    }
    Spinner(3);
    if ((n + 1) % 100 == 0)
      flat_progress("Rebuilding", dos::format("Copying Records %d of %d", n + 1, static_cast<int>(h.slots)));
  }
  if (dos::flush(s.fresh) != dos::kOk || dos::close(s.fresh) != dos::kOk) {
    s.fresh = -1;
    dblib::log_line("RebuildFlatFile: cannot write %s", s.fresh_name.c_str());
    return drop_new_file(s, kFlatNewFileFailed);
  }
  s.fresh = -1;
  return kFlatOk;
}

// The new file must hold the layout the library reads before it may
// replace the class's file.
int check_new_file(UnDeltaState& s) {
  std::string bytes;
  if (dos::read_file(s.fresh_name, &bytes) != dos::kOk) {
    dblib::log_line("RebuildFlatFile: cannot read back %s", s.fresh_name.c_str());
    return drop_new_file(s, kFlatNewFileFailed);
  }
  std::string fault = dblib::check_flat_file(bytes, dblib::flat_index_order(s.indexes, s.record_length));
  if (!fault.empty()) {
    dblib::log_line("RebuildFlatFile: %s is not sound: %s", s.fresh_name.c_str(), fault.c_str());
    return drop_new_file(s, kFlatNewFileFailed);
  }
  return kFlatOk;
}

// Closes the class and the work file, and puts deltas.xxx in the place of
// the class's ".dat".
int replace_dat(UnDeltaState& s) {
  // Whichever slot holds the class is closed (with its cached pages and
  // class-file entries), so that no one reads the old file after the rename.
  for (int k = 0; k < dblib::kFlatSlots; ++k) {
    const dblib::FlatFileSlot& fs = dblib::flat_slots()[k];
    if (fs.cls == s.cls) dblib::CloseFlatFile(fs.cls, fs.subtype);
  }
  s.data = -1;
  if (s.work >= 0) dos::close(s.work);
  s.work = -1;
  dos::remove(kFlatWorkFile);
  s.header_slots = -1;

  // The new file replaces the old one in one step (the rename replaces an
  // existing name), so there is no moment without the class's file.
  flat_progress("Cleaning Up", "Deleting old file...");
  flat_progress("Cleaning Up", "Renaming new file...");
  if (dos::replace(s.fresh_name, s.dat_name) != dos::kOk) {
    dblib::log_line("RebuildFlatFile: cannot rename %s to %s", s.fresh_name.c_str(), s.dat_name.c_str());
    return drop_new_file(s, kFlatNewFileFailed);
  }
  return kFlatOk;
}

int rebuild(UnDeltaState& s) {
  if (s.working_slots == -1) {
    s.working_slots = s.header_slots;
    s.working_free = s.header_free;
  }
  std::vector<std::uint16_t> first;
  if (!live_records(s, &first)) return kFlatNewFileFailed;
  s.active = static_cast<std::int16_t>(first.size());

  flat_progress("Rebuilding",
                dos::format("Rebuilding Index %d of %d", 1, static_cast<int>(s.indexes.size())));
  ShuffleOrder(first);
  std::sort(first.begin(), first.end());
  if (!compact(s, first)) {
    dblib::log_line("RebuildFlatFile: the free list of %s does not hold", kFlatWorkFile);
    return kFlatNewFileFailed;
  }

  const dblib::FlatFileHeader h =
      class_flat_header(s, s.working_slots, s.working_free,
                        static_cast<std::int16_t>(s.working_slots - s.working_free), s.free_head);
  if (int rc = start_new_file(s, h)) return rc;
  if (int rc = write_index_blocks(s, h, first)) return rc;
  if (int rc = copy_records(s, h)) return rc;
  if (int rc = check_new_file(s)) return rc;
  if (int rc = replace_dat(s)) return rc;
  if (s.key_chunk) dblib::free_all_sub_chunks(s.key_chunk);
  s.all_keys = nullptr;
  return kFlatOk;
}

}  // namespace

int RebuildFlatFile(std::int16_t cls) {
  UnDeltaState& s = undelta_state();
  if (!s.flat_flag || s.header_slots == -1) return kFlatOk;
  if (!s.dat_writable) {
    // Every write was refused: the file stays as it is, never replaced.
    close_and_remove_work_file(s);
    s.header_slots = -1;
    return kFlatOk;
  }
  if (cls != s.cls) dblib::log_line("RebuildFlatFile(%d): rebuilding the selected class %d", cls, s.cls);
  const int rc = rebuild(s);
  if (rc != kFlatOk) {
    // The class's ".dat" stays as it was; the work copy goes (the program
    // ends after a failed rebuild).
    close_and_remove_work_file(s);
    s.header_slots = -1;
  }
  return rc;
}

}  // namespace deltas
