/*
 * Turns each operation into one bt_call on an open slot. The wrappers go through call_op, which
 * refuses bad or free slots, fills the parameter block and makes the call; the gets by key first
 * pass through get_by_key, which puts the key into the slot's key buffer. Nothing is kept here:
 * position, key and returned length live in the slot between calls, so a Get Next depends on what
 * the earlier calls on that slot left there.
 */
#include "dblib/recfile/bt_ops.h"

#include <cstring>

#include "dblib/recfile/bt_file.h"

namespace dblib {
namespace {

BtFileSlot* slot_of(int slot) { return slot >= 0 && slot < kBtSlots ? &bt_slots()[slot] : nullptr; }

std::int16_t call_op(int slot, std::int16_t op, int key_number, void* data, std::uint16_t length) {
  BtFileSlot* s = slot_of(slot);
  // A call on a free slot would mark it in use under the name of the file
  // it last held, and a later bt_open of that name would take the dead slot.
  if (!s || (s->operation == kBtFree && op != kBtStop)) return kBtStatusFileNotOpen;
  s->operation = op;
  s->key_number = static_cast<std::int8_t>(key_number);
  s->data_buffer = data;
  s->data_length = length;
  s->key_length = kBtKeyBufferSize;
  return bt_call(slot);
}

std::int16_t get_by_key(int slot, std::int16_t op, int key_number, void* data, std::uint16_t length,
                        const void* key, int key_length) {
  BtFileSlot* s = slot_of(slot);
  // Checked here as well as in call_op, so that a refused call leaves the key buffer untouched.
  if (!s || s->operation == kBtFree) return kBtStatusFileNotOpen;
  // Clearing the buffer first would wipe a key that already stands in it. In that case key_length
  // is not used.
  if (key != s->key_buffer) {
    // Clamped to 0 to 80: a length of -1 copies nothing, 100 copies 80 bytes.
    std::size_t n = key_length < 0                  ? 0
                    : key_length > kBtKeyBufferSize ? kBtKeyBufferSize
                                                    : static_cast<std::size_t>(key_length);
    std::memset(s->key_buffer, 0, sizeof s->key_buffer);
    // A null key leaves the buffer all zero.
    if (key && n) std::memcpy(s->key_buffer, key, n);
  }
  return call_op(slot, op, key_number, data, length);
}

}  // namespace

std::int16_t bt_get_equal(int slot, int key_number, void* data, std::uint16_t length, const void* key,
                          int key_length) {
  return get_by_key(slot, kBtGetEqual, key_number, data, length, key, key_length);
}
std::int16_t bt_get_greater(int slot, int key_number, void* data, std::uint16_t length, const void* key,
                            int key_length) {
  return get_by_key(slot, kBtGetGreater, key_number, data, length, key, key_length);
}
std::int16_t bt_get_ge(int slot, int key_number, void* data, std::uint16_t length, const void* key,
                       int key_length) {
  return get_by_key(slot, kBtGetGreaterOrEqual, key_number, data, length, key, key_length);
}
std::int16_t bt_get_less(int slot, int key_number, void* data, std::uint16_t length, const void* key,
                         int key_length) {
  return get_by_key(slot, kBtGetLess, key_number, data, length, key, key_length);
}
std::int16_t bt_get_le(int slot, int key_number, void* data, std::uint16_t length, const void* key,
                       int key_length) {
  return get_by_key(slot, kBtGetLessOrEqual, key_number, data, length, key, key_length);
}

std::int16_t bt_get_first(int slot, int key_number, void* data, std::uint16_t length) {
  return call_op(slot, kBtGetFirst, key_number, data, length);
}
std::int16_t bt_get_last(int slot, int key_number, void* data, std::uint16_t length) {
  return call_op(slot, kBtGetLast, key_number, data, length);
}
// The key buffer is not touched, so the slot goes on from where its last call left it.
std::int16_t bt_get_next(int slot, int key_number, void* data, std::uint16_t length) {
  return call_op(slot, kBtGetNext, key_number, data, length);
}
std::int16_t bt_get_prev(int slot, int key_number, void* data, std::uint16_t length) {
  return call_op(slot, kBtGetPrevious, key_number, data, length);
}

std::int16_t bt_get_direct(int slot, int key_number, void* data, std::uint16_t length,
                           std::int32_t position) {
  std::uint8_t own[recmgr::kRecordPositionSize];
  // The position needs four bytes of room, so a smaller or null buffer is replaced by the local
  // one; the record itself then does not reach the caller.
  if (length < recmgr::kRecordPositionSize || !data) {
    data = own;
    length = recmgr::kRecordPositionSize;
  }
  recmgr::put_record_position(static_cast<std::uint8_t*>(data), static_cast<std::uint32_t>(position));
  std::int16_t st = call_op(slot, kBtGetDirect, key_number, data, length);
  // The local buffer ends with this function, so the slot must not go on pointing to it. A
  // caller's own buffer stays recorded.
  if (BtFileSlot* s = slot_of(slot); s && s->data_buffer == own) s->data_buffer = nullptr;
  return st;
}

std::int16_t bt_insert(int slot, void* data, std::uint16_t length) {
  return call_op(slot, kBtInsert, 0, data, length);
}
std::int16_t bt_update(int slot, void* data, std::uint16_t length) {
  return call_op(slot, kBtUpdate, 0, data, length);
}
std::int16_t bt_delete(int slot) { return call_op(slot, kBtDelete, 0, nullptr, 0); }
std::int16_t bt_stop() { return call_op(0, kBtStop, 0, nullptr, 0); }

}  // namespace dblib
