// The scratch file "_ffstor.age" of the dBASE reader: a transaction names
// its portfolio and security by number only, so the first line of every
// security record (slot 0) and portfolio record (slot 1) is kept here under
// that number and copied into the transaction records.
//
// Slot layout: 48 bytes at byte (key x 2 + slot) x 48:
//    0  .. the kept line (at most 45 characters) and its NUL
//    right after the NUL: the key (i16, little-endian)
//    the rest: zero
#pragma once

#include <cstddef>
#include <cstdint>

namespace portimport {

inline constexpr const char* kFfstorFile = "_ffstor.age";
inline constexpr std::size_t kFfstorSlotSize = 48;
inline constexpr std::size_t kFfstorLineMax = 45;
static_assert(kFfstorLineMax + 1 + 2 == kFfstorSlotSize);

// Keys that have a slot (the i16 range a stored number can take, from 0).
inline constexpr int kFfstorKeyMax = 32767;

enum FfstorOperation : int {
  kFfstorOpen = 0,    // create the file anew in the current directory
  kFfstorStore = 1,   // keep the line under (slot, key)
  kFfstorFetch = 2,   // read the line kept under (slot, key)
  kFfstorRemove = 3,  // close the file and delete it (only one this run made)
};

inline constexpr int kFfstorSecuritySlot = 0;
inline constexpr int kFfstorPortfolioSlot = 1;

// line: a buffer of kFfstorSlotSize bytes. Returns 0, or -1 when the file
// cannot be created (open), the key has no slot or the write fails (store),
// or no line is kept under the key (fetch; the buffer is then emptied, so a
// previous line is never taken for this one). A stored line is cut to
// kFfstorLineMax characters.
int FfstorAccess(char* line, int slot, int key, int operation);

}  // namespace portimport
