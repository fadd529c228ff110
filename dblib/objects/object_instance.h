// Object instances: an object's data as a sub-chunk of the "Cache" pool
// whose id is the object number.
//
//   ObjectInstance
//     0  2  class      signed (set when the instance is made; a record read
//                      from a file brings its own)
//     2  2  reserved   0
//     4  record length bytes: the object's record
//     (2 more bytes are made but never stored)
//
// The prefix and the record (record length + 4 bytes) are exactly what a
// class file stores. Callers get the record's address (instance + 4) and
// pair every DMObjectData with one DMUnlockObject, every object made or
// found with one DMRelease.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dblib/objects/object_table.h"

namespace dblib {

namespace objinst {
constexpr std::size_t kClassOff = 0;
constexpr std::size_t kReservedOff = 2;
constexpr std::size_t kRecordOff = 4;
// Bytes made beyond the record (the prefix and 2 bytes never stored).
constexpr std::size_t kMadeExtra = 6;
}  // namespace objinst

// A new object of the class with a zero-filled record; -1 when the class
// record cannot be had or no table page could be had. When only the
// instance cannot be made the number is returned all the same (a later
// DMObjectData reports 109).
ObjectNumber DMNewObject(std::int16_t cls);
ObjectNumber DMCreateObject(std::int16_t cls);
// The same with an instance of at least `size` bytes (at least record
// length + 6). Every new instance is zero-filled, whatever the mode.
ObjectNumber DMNewObjectSized(std::int16_t cls, std::uint32_t size, int mode);
// The engine of the above (mode 1: zero-filled record).
ObjectNumber DMMakeObject(std::int16_t cls, int mode);

// Frees the instance, marks the entry free and frees an all-free page.
void DMRelease(ObjectNumber number);
// The record's address, the instance locked once more; nullptr after
// ProcessError 108 (entry free) or 109 (instance missing).
std::uint8_t* DMObjectData(ObjectNumber number);
// The same, returning the instance's address (record - 4).
std::uint8_t* DMObjectInstance(ObjectNumber number);
// Unlocks the instance once; nothing for -1.
void DMUnlockObject(ObjectNumber number);

}  // namespace dblib
