// One thin wrapper per record-manager operation on an open slot. Each
// returns the status word; bt_data_length gives the length returned.
#pragma once

#include <cstdint>

namespace dblib {

// Gets by key. The key's `key_length` bytes (at most 80) go into the slot's
// key buffer, the rest of which is cleared, unless `key` already is that
// buffer.
std::int16_t bt_get_equal(int slot, int key_number, void* data, std::uint16_t length, const void* key,
                          int key_length);
std::int16_t bt_get_greater(int slot, int key_number, void* data, std::uint16_t length, const void* key,
                            int key_length);
std::int16_t bt_get_ge(int slot, int key_number, void* data, std::uint16_t length, const void* key,
                       int key_length);
std::int16_t bt_get_less(int slot, int key_number, void* data, std::uint16_t length, const void* key,
                         int key_length);
std::int16_t bt_get_le(int slot, int key_number, void* data, std::uint16_t length, const void* key,
                       int key_length);

std::int16_t bt_get_first(int slot, int key_number, void* data, std::uint16_t length);
std::int16_t bt_get_last(int slot, int key_number, void* data, std::uint16_t length);
std::int16_t bt_get_next(int slot, int key_number, void* data, std::uint16_t length);
std::int16_t bt_get_prev(int slot, int key_number, void* data, std::uint16_t length);

// The position's four bytes go to the start of the data buffer, in the
// order in which they stand in the position block; a length below 4 uses a
// 4-byte buffer of the call's own.
std::int16_t bt_get_direct(int slot, int key_number, void* data, std::uint16_t length, std::int32_t position);

std::int16_t bt_insert(int slot, void* data, std::uint16_t length);
std::int16_t bt_update(int slot, void* data, std::uint16_t length);
std::int16_t bt_delete(int slot);
// Stop on slot 0: the record manager ends its service.
std::int16_t bt_stop();

}  // namespace dblib
