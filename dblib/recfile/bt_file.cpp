/*
 * Runs record-manager operations on a fixed table of slots and keeps each slot's name, status,
 * stamp and record position in step with them. A routine fills the slot with set_op, for open and
 * create after set_name, and bt_call hands those fields to recmgr::call and updates the
 * bookkeeping from the operation and its status. One table serves all callers, and an open or
 * create may close another file to get a slot, so a slot number holds only until then.
 */
#include "dblib/recfile/bt_file.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "dblib/base/error_codes.h"
#include "dblib/base/host_hooks.h"
#include "dblib/base/msg_log.h"
#include "dblib/base/profile.h"
#include "platform/dos/ascii.h"

namespace dblib {
namespace {

constexpr const char* kSchemaFileName = "_Schema.btr";

struct BtState {
  BtFileSlot slots[kBtSlots];
  std::int32_t call_counter = 0;
  bool presence_checked = false;
  // memberimport's build spares the schema file by the slot it was opened in.
  int schema_slot = -1;
  std::function<void(int)> slot_closed;
};

BtState& state() {
  static BtState s;
  return s;
}

// The operation code alone tells a free slot: closing leaves the old name and buffers in place, so
// a name counts only together with this test.
bool in_use(const BtFileSlot& s) { return s.operation != kBtFree; }

void slot_closed(int slot) {
  if (state().slot_closed) state().slot_closed(slot);
}

// The file name part of a DOS path.
const char* name_part(const char* name) {
  const char* part = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') part = p + 1;
  return part;
}

bool is_schema_file(const char* name) { return dos::ascii_equal_nocase(name_part(name), kSchemaFileName); }

// Must hold before set_name, which copies without a bound: 65 characters and the NUL fill the
// slot's 66 bytes exactly.
bool name_fits(const char* name) { return std::strlen(name) <= static_cast<std::size_t>(kBtMaxNameLength); }

void refuse_long_name(const char* routine, const char* name) {
  log_line("%s: file name too long (%d characters, at most %d): %.80s", routine,
           static_cast<int>(std::strlen(name)), kBtMaxNameLength, name);
}

// The name, with its NUL, into the key buffer and the slot's name.
void set_name(BtFileSlot& s, const char* name) {
  std::memset(s.key_buffer, 0, sizeof s.key_buffer);
  std::memset(s.name, 0, sizeof s.name);
  std::size_t n = std::strlen(name);
  std::memcpy(s.key_buffer, name, n);
  std::memcpy(s.name, name, n);
}

void mark_free(int slot) {
  BtFileSlot& s = state().slots[slot];
  s.operation = kBtFree;
  // Forgotten here, or the next file in this slot would be spared in the schema file's place.
  if (state().schema_slot == slot) state().schema_slot = -1;
}

// A free slot, closing the least recently used one that is not the schema
// file when all are taken: the slot number, or -1 when none can be closed.
// spare_by_slot: the schema file is known by the slot it was opened in
// (memberimport's bt_create), else by its name.
int take_free_slot(const char* routine, bool spare_by_slot) {
  BtState& st = state();
  // bt_close frees the victim whatever status it gets, so the second pass finds a slot and the
  // loop ends.
  for (;;) {
    for (int i = 0; i < kBtSlots; ++i)
      if (!in_use(st.slots[i])) return i;
    int victim = -1;
    for (int i = 0; i < kBtSlots; ++i) {
      const BtFileSlot& s = st.slots[i];
      if (spare_by_slot ? i == st.schema_slot : is_schema_file(s.name)) continue;
      // The lowest stamp marks the oldest call: with stamps 12, 7 and 9 the file stamped 7 goes.
      if (victim < 0 || s.stamp < st.slots[victim].stamp) victim = i;
    }
    if (victim < 0) {
      ProcessError(kErrInternal, routine, 1);
      return -1;
    }
    char name[kBtNameSize];
    std::memcpy(name, st.slots[victim].name, sizeof name);
    bt_close(name);
  }
}

// The collating table of "UPPER": ASCII letters sort as capitals.
const std::array<std::uint8_t, 256>& upper_table() {
  // Built at the first use and then shared; 'a' (97) and 'A' (65) both give 65, so keys under this
  // sequence compare without regard to case.
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<std::uint8_t>(dos::ascii_upper(c));
    return t;
  }();
  return table;
}

void set_op(BtFileSlot& s, std::int16_t op, void* data, std::uint16_t length, std::int8_t key_number) {
  s.operation = op;
  s.data_buffer = data;
  s.data_length = length;
  s.key_number = key_number;
  s.key_length = kBtKeyBufferSize;
}

}  // namespace

BtFileSlot* bt_slots() { return state().slots; }
std::int32_t bt_call_counter() { return state().call_counter; }
void set_bt_slot_closed_hook(std::function<void(int)> hook) { state().slot_closed = std::move(hook); }
void bt_forget_presence_check() { state().presence_checked = false; }
void bt_group_writes(bool on) { recmgr::set_write_grouping(on); }
std::int16_t bt_commit_writes() { return recmgr::commit_writes(); }
void bt_hold_writes(bool on) { recmgr::hold_writes(on); }
void bt_discard_writes() { recmgr::discard_writes(); }

int bt_init() {
  BtState& st = state();
  for (BtFileSlot& s : st.slots) s = BtFileSlot{};
  st.schema_slot = -1;
  // Reset needs a slot to be called through; slot 0 counts as in use until bt_call's Reset case
  // frees it with the others. The call counter runs on.
  set_op(st.slots[0], kBtReset, nullptr, 0, 0);
  bt_call(0);
  return 0;
}

std::int16_t bt_call(int slot) {
  BtState& st = state();
  if (slot < 0 || slot >= kBtSlots) return kBtStatusFileNotOpen;
  BtFileSlot& s = st.slots[slot];
  if (!st.presence_checked) {
    st.presence_checked = true;
    if (!recmgr::present()) DebugMessage("NO BT");
  }
  const std::int16_t op = s.operation;
  // data_length goes in as the buffer's size and comes back as the returned length, so it has to
  // be set again before the next call.
  recmgr::call(static_cast<std::uint16_t>(op), s.position_block, s.data_buffer, &s.data_length, s.key_buffer,
               s.key_number, &s.status);
  // What the record manager could not read in full goes into the log.
  for (std::string notice; recmgr::take_notice(&notice);) log_line("BT: %s", notice.c_str());
  switch (op) {
    case kBtOpen:
    case kBtClose:
    case kBtInsert:
    case kBtDelete:
    case kBtCreate:
      // These operations drop the position whatever the status, while a get that fails leaves the
      // earlier position standing.
      s.record_position = -1;
      s.key_of_position = kBtNoKey;
      break;
    case kBtGetEqual:
    case kBtGetNext:
    case kBtGetPrevious:
    case kBtGetGreater:
    case kBtGetGreaterOrEqual:
    case kBtGetLess:
    case kBtGetLessOrEqual:
    case kBtGetFirst:
    case kBtGetLast:
    case kBtGetDirect:
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
    case 60:
    case 61:
    case 62:
    case 63:
      if (s.status == 0) {
        // A key number of -1 becomes 255, the same value as kBtNoKey.
        s.key_of_position = static_cast<std::uint8_t>(s.key_number);
        s.record_position = bt_position(slot);
      }
      break;
    case kBtReset:
      for (int i = 0; i < kBtSlots; ++i) {
        // Each slot is freed before its hook runs, the reverse of bt_close, and the hook is called
        // for slots that were not open as well.
        mark_free(i);
        slot_closed(i);
      }
      break;
    case kBtUpdate:
    case 22:
    case 24:
    case kBtStop:
    case 33:
    case 34:
    case 35: break;
    default: DebugMessage("bt_call(): invalid operation %d at exit", op); break;
  }
  // Failed calls count as use too; the first call gets stamp 0.
  s.stamp = st.call_counter++;
  return s.status;
}

int bt_find_file(const char* name) {
  for (int i = 0; i < kBtSlots; ++i) {
    const BtFileSlot& s = state().slots[i];
    if (in_use(s) && dos::ascii_equal_nocase(s.name, name)) return i;
  }
  return -1;
}

int bt_open(const char* name, std::int16_t* status) {
  std::int16_t local = 0;
  if (!status) status = &local;
  *status = kBtStatusOk;
  if (!name_fits(name)) {
    refuse_long_name("bt_open", name);
    *status = kBtStatusInvalidFileName;
    return -1;
  }
  int found = bt_find_file(name);
  // An open file is returned without a record-manager call: its stamp stays as it was and the
  // current open mode is not applied.
  if (found >= 0) return found;
  int slot = take_free_slot("bt_open", false);
  if (slot < 0) {
    *status = kBtStatusFileNotOpen;
    return -1;
  }
  BtFileSlot& s = state().slots[slot];
  set_name(s, name);
  set_op(s, kBtOpen, nullptr, 0, static_cast<std::int8_t>(library_settings().bt_open_mode & 0xFF));
  *status = bt_call(slot);
  if (*status != 0) {
    mark_free(slot);
    return -1;
  }
  if (is_schema_file(name)) state().schema_slot = slot;
  return slot;
}

int bt_close(const char* name) {
  const bool quiet = profile_table().quiet_file_log;
  int slot = bt_find_file(name);
  if (slot < 0) {
    if (!quiet) log_line("BT: not closing file %s - not open", name);
    return -1;
  }
  BtFileSlot& s = state().slots[slot];
  if (!quiet) log_line("BT: closing: %s (%d)\n", name, slot);
  set_op(s, kBtClose, nullptr, 0, 0);
  bt_call(slot);
  slot_closed(slot);
  mark_free(slot);
  return slot;
}

int bt_close_all() {
  const bool quiet = profile_table().quiet_file_log;
  for (int i = 0; i < kBtSlots; ++i) {
    BtFileSlot& s = state().slots[i];
    if (!in_use(s)) continue;
    if (!quiet) log_line("BT: closing: %s (%d)\n", s.name, i);
    set_op(s, kBtClose, nullptr, 0, 0);
    // Unlike in bt_close, a slot whose close failed stays in use with its name, so the file can
    // still be found and closed again.
    if (bt_call(i) == 0) {
      // Entries of the class-file table must not outlive the file.
      slot_closed(i);
      mark_free(i);
    }
  }
  return 0;
}

std::int16_t bt_create(const char* name, const std::uint8_t* def, std::size_t def_size) {
  if (!name_fits(name)) {
    refuse_long_name("bt_create", name);
    return kBtStatusInvalidFileName;
  }
  if (bt_find_file(name) >= 0) bt_close(name);
  int slot = take_free_slot("bt_create", profile_table().schema_slot_by_number);
  if (slot < 0) return kBtStatusFileNotOpen;

  // The file and segment definitions, then the alternate collating
  // sequence "UPPER" behind them.
  const int segments = recmgr::file_def_segments(def, def_size);
  // Settled before the copy, because the segment count decides how many bytes are read from def.
  if (segments < 0) return kBtStatusDataBufferShort;
  std::vector<std::uint8_t> buffer(def, def + recmgr::file_def_size(segments, false));
  recmgr::append_collating(&buffer, "UPPER", upper_table());

  BtFileSlot& s = state().slots[slot];
  set_name(s, name);
  set_op(s, kBtCreate, buffer.data(), static_cast<std::uint16_t>(bt_create_length(segments)), 0);
  // Kept now, since the close below overwrites the slot's status; that close is made even when
  // Create failed.
  const std::int16_t result = bt_call(slot);
  // Close on the same parameter block: the data length stays that of Create.
  s.operation = kBtClose;
  bt_call(slot);
  mark_free(slot);
  // The local buffer ends with this function, so the slot must not go on pointing at it.
  s.data_buffer = nullptr;
  s.status = 0;
  return result;
}

std::int32_t bt_position(int slot) {
  if (slot < 0 || slot >= kBtSlots) return -1;
  // Kept as the layer always read it: byte 3 is the most significant.
  return static_cast<std::int32_t>(recmgr::position_of(state().slots[slot].position_block));
}

std::uint16_t bt_data_length(int slot) {
  if (slot < 0 || slot >= kBtSlots) return 0;
  // After set_op and before the call this is still the length asked for, not the one returned.
  return state().slots[slot].data_length;
}

}  // namespace dblib
