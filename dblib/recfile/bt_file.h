// The record-manager file layer: seven open-file slots, the one routine
// that makes a record-manager call for a slot and keeps its bookkeeping,
// and open, close and create by file name with the least recently used
// file closed when every slot is taken (never the schema file).
//
// The record manager itself is platform/recmgr/recmgr.h; this layer is the
// library's only contact with it.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/recmgr_filedef.h"

namespace dblib {

inline constexpr int kBtSlots = 7;
inline constexpr int kBtPositionBlockSize = recmgr::kPositionBlockSize;  // 128
inline constexpr int kBtKeyBufferSize = recmgr::kKeyBufferSize;          // 80
inline constexpr int kBtNameSize = 66;                                   // the slot's name, NUL included
// The longest file name the layer takes: it must fit the slot's name with
// its NUL (and so the key buffer, which Open and Create pass it in).
inline constexpr int kBtMaxNameLength = kBtNameSize - 1;
static_assert(kBtMaxNameLength < kBtKeyBufferSize);

inline constexpr std::int16_t kBtFree = -1;  // operation code of a free slot
inline constexpr std::uint8_t kBtNoKey = 255;

// Record-manager operation codes and the status words the library acts on.
enum BtOperation : std::int16_t {
  kBtOpen = recmgr::kOpOpen,
  kBtClose = recmgr::kOpClose,
  kBtInsert = recmgr::kOpInsert,
  kBtUpdate = recmgr::kOpUpdate,
  kBtDelete = recmgr::kOpDelete,
  kBtGetEqual = recmgr::kOpGetEqual,
  kBtGetNext = recmgr::kOpGetNext,
  kBtGetPrevious = recmgr::kOpGetPrevious,
  kBtGetGreater = recmgr::kOpGetGreater,
  kBtGetGreaterOrEqual = recmgr::kOpGetGreaterOrEqual,
  kBtGetLess = recmgr::kOpGetLess,
  kBtGetLessOrEqual = recmgr::kOpGetLessOrEqual,
  kBtGetFirst = recmgr::kOpGetFirst,
  kBtGetLast = recmgr::kOpGetLast,
  kBtCreate = recmgr::kOpCreate,
  kBtGetDirect = recmgr::kOpGetDirect,
  kBtStop = recmgr::kOpStop,
  kBtReset = recmgr::kOpReset,
};

inline constexpr std::int16_t kBtStatusOk = recmgr::kStatusOk;
inline constexpr std::int16_t kBtStatusKeyNotFound = recmgr::kStatusKeyNotFound;
inline constexpr std::int16_t kBtStatusEndOfFile = recmgr::kStatusEndOfFile;
inline constexpr std::int16_t kBtStatusFileNotOpen = recmgr::kStatusFileNotOpen;
inline constexpr std::int16_t kBtStatusInvalidFileName = recmgr::kStatusInvalidFileName;
inline constexpr std::int16_t kBtStatusFileNotFound = recmgr::kStatusFileNotFound;
inline constexpr std::int16_t kBtStatusDataBufferShort = recmgr::kStatusDataBufferShort;
inline constexpr std::int16_t kBtStatusAccessDenied = recmgr::kStatusAccessDenied;

// One open record-manager file. The parameter block of the call (data
// buffer and its length, operation, key buffer length, key number) is kept
// as typed fields: the record manager is reached by a function call, not
// through a block of 16-bit addresses.
struct BtFileSlot {
  // Parameter block.
  void* data_buffer = nullptr;
  std::uint16_t data_length = 0;  // after the call: the length the record manager returned
  std::int16_t operation = kBtFree;
  std::uint8_t key_length = kBtKeyBufferSize;
  std::int8_t key_number = 0;  // for Open: the open mode
  // The rest of the slot.
  std::uint8_t position_block[kBtPositionBlockSize] = {};
  std::int16_t status = 0;
  std::uint8_t key_buffer[kBtKeyBufferSize] = {};
  char name[kBtNameSize] = {};
  std::int32_t record_position = -1;
  std::int32_t stamp = 0;
  std::uint8_t key_of_position = kBtNoKey;
};

// The table of slots (for the layers above and for tests).
BtFileSlot* bt_slots();
// The call counter.
std::int32_t bt_call_counter();

// Called with a slot number whenever its file is closed, and for every slot
// at Reset, so that the class-file table drops the entries of that slot.
void set_bt_slot_closed_hook(std::function<void(int slot)> hook);

// Clears the table, marks every slot free and calls Reset on slot 0;
// returns 0.
int bt_init();
// Calls the slot's operation and keeps the bookkeeping; returns the status.
std::int16_t bt_call(int slot);
// Slot number, or -1. *status (when given) receives the Open status, or
// kBtStatusInvalidFileName for a name longer than kBtMaxNameLength, so that
// callers can tell "file not found" (12) from every other failure.
int bt_open(const char* name, std::int16_t* status = nullptr);
// Slot number it was open in, or -1.
int bt_close(const char* name);
int bt_close_all();
// 0 on success, else the Create status (kBtStatusInvalidFileName for a name
// too long). def: the file and key segment definitions, def_size bytes
// of them at most; the alternate collating sequence is appended here.
std::int16_t bt_create(const char* name, const std::uint8_t* def, std::size_t def_size);
// Slot in which the name is open (compared without regard to case), or -1.
int bt_find_file(const char* name);
// The current record position in the slot's position block.
std::int32_t bt_position(int slot);
// Data length returned by the slot's last call.
std::uint16_t bt_data_length(int slot);

// Bytes of the create buffer bt_create sends for n segment definitions.
inline constexpr std::size_t bt_create_length(int segments) { return recmgr::file_def_size(segments, true); }

// Grouped record-manager writes (platform/recmgr/recmgr.h): a program that
// asks for them has each file's writes gathered in one transaction until
// bt_commit_writes, a close, or the group's bound; every other program
// keeps one transaction per write.
void bt_group_writes(bool on);
// Commits what grouped writes hold: 0, or the record manager's status of a
// commit that failed (writes were lost).
std::int16_t bt_commit_writes();
// Held record-manager writes (platform/recmgr/recmgr.h): every write waits
// for bt_commit_writes, which keeps them all or (after a failure) none;
// bt_discard_writes takes them all back. For a run whose changes must
// land together or not at all.
void bt_hold_writes(bool on);
void bt_discard_writes();

// For tests: the presence check runs again at the next call.
void bt_forget_presence_check();

}  // namespace dblib
