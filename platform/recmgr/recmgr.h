// The record manager: an in-process keyed-file service behind one call
// shaped like the resident record manager that the database library was
// written against (operation, 128-byte position block, data buffer and its
// length, 80-byte key buffer, key number, 16-bit status).
//
// Each record-manager file is one SQLite database (see recmgr_store.h); any
// SQLite tool can read it. Records are keyed by their record position; each
// key of the file has an index over key bytes built so that their byte order
// is the key's order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace recmgr {

// Operation codes.
enum Operation : std::uint16_t {
  kOpOpen = 0,  // key buffer: file name; key number: open mode
  kOpClose = 1,
  kOpInsert = 2,
  kOpUpdate = 3,
  kOpDelete = 4,
  kOpGetEqual = 5,
  kOpGetNext = 6,
  kOpGetPrevious = 7,
  kOpGetGreater = 8,
  kOpGetGreaterOrEqual = 9,
  kOpGetLess = 10,
  kOpGetLessOrEqual = 11,
  kOpGetFirst = 12,
  kOpGetLast = 13,
  kOpCreate = 14,     // data: file and key definitions; key buffer: file name
  kOpGetDirect = 23,  // data: the 4 position bytes as they stand in the position block
  kOpStop = 25,
  kOpReset = 28,
};

// Status words.
inline constexpr std::int16_t kStatusOk = 0;
inline constexpr std::int16_t kStatusInvalidOperation = 1;
inline constexpr std::int16_t kStatusIoError = 2;
inline constexpr std::int16_t kStatusFileNotOpen = 3;
inline constexpr std::int16_t kStatusKeyNotFound = 4;
inline constexpr std::int16_t kStatusDuplicateKey = 5;
inline constexpr std::int16_t kStatusInvalidKeyNumber = 6;
inline constexpr std::int16_t kStatusInvalidPositioning = 8;  // no current record
inline constexpr std::int16_t kStatusEndOfFile = 9;
inline constexpr std::int16_t kStatusKeyNotModifiable = 10;
inline constexpr std::int16_t kStatusInvalidFileName =
    11;  // empty, or not NUL-terminated within the key buffer
inline constexpr std::int16_t kStatusFileNotFound = 12;
inline constexpr std::int16_t kStatusDiskFull = 18;
inline constexpr std::int16_t kStatusInactive = 20;
inline constexpr std::int16_t kStatusDataBufferShort = 22;
inline constexpr std::int16_t kStatusInvalidKeyCount = 26;
inline constexpr std::int16_t kStatusInvalidKeyPosition = 27;  // a key segment outside the fixed part
inline constexpr std::int16_t kStatusInvalidRecordLength = 28;
inline constexpr std::int16_t kStatusInvalidKeyLength = 29;
inline constexpr std::int16_t kStatusNotRecordManagerFile = 30;
inline constexpr std::int16_t kStatusInvalidRecordPosition = 43;
inline constexpr std::int16_t kStatusAccessDenied =
    46;  // a write to a file that cannot be written (opened for reading only)
inline constexpr std::int16_t kStatusInvalidCollating =
    48;  // a key asks for the collating sequence and none came
inline constexpr std::int16_t kStatusInvalidKeyType =
    49;  // a key type, length or flag this service does not keep
inline constexpr std::int16_t kStatusFileExists = 59;  // Create with key number -1 over an existing file
inline constexpr std::int16_t kStatusFileLocked = 85;  // another process holds the file

inline constexpr int kPositionBlockSize = 128;
inline constexpr int kKeyBufferSize = 80;

// Position block layout (the service owns its content; callers only keep it
// and read the record position).
namespace posblock {
inline constexpr int kSignature = 0;       // 2 bytes "RM" while a file is open
inline constexpr int kRecordPosition = 3;  // 4 bytes, most significant byte first
inline constexpr int kHandle = 7;          // 4 bytes little-endian, 1-based handle
inline constexpr int kSerial = 11;         // 4 bytes little-endian, the open's serial
}  // namespace posblock

// A record position as it stands in the position block (at
// posblock::kRecordPosition) and in the data buffer of Get Direct: 4 bytes,
// most significant first.
inline constexpr int kRecordPositionSize = 4;
inline std::uint32_t get_record_position(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}
inline void put_record_position(std::uint8_t* p, std::uint32_t position) {
  for (int i = 0; i < kRecordPositionSize; ++i) p[i] = static_cast<std::uint8_t>(position >> (24 - 8 * i));
}

// The record manager call. data_length: the data buffer's size in, the
// length returned out (gets); key_buffer: 80 bytes. Returns the status, also
// stored in *status when status is not null.
std::int16_t call(std::uint16_t operation, std::uint8_t* position_block, void* data_buffer,
                  std::uint16_t* data_length, std::uint8_t* key_buffer, std::int8_t key_number,
                  std::int16_t* status = nullptr);

// The presence test (the resident manager's interrupt vector check). The
// setting TESS_RECMGR_ABSENT (any value but "" or "0") makes the service
// absent: every call then answers kStatusInactive. Stop makes it absent too.
bool present();
// For tests and hosts: make the service present or absent (present again
// after Stop). Going absent closes every open file.
void set_present(bool on);
// Forgets Stop and set_present: the next presence test reads the setting
// TESS_RECMGR_ABSENT again.
void reset_presence();

// Grouped writes, for a program that asks for them (the others keep every
// write its own transaction). While on, the writes to each file gather in
// one transaction, committed by commit_writes, when the file is closed (a
// Close, Reset, Stop, or the end of the process), and after 10,000 writes
// or half a second of one transaction. Reads see the writes at once (every
// open of one file shares its connection). A process killed meanwhile
// leaves every file whole, holding what was committed. The setting
// TESS_RECMGR_GROUP=0 keeps every write its own transaction even when a
// program asks for grouping (for measurements).
void set_write_grouping(bool on);  // off: what is pending is committed first
bool write_grouping();
// Commits every open file's pending writes: 0, or the status of the first
// commit that failed since the last call (its transaction's writes are
// lost, so the program must not report success).
std::int16_t commit_writes();

// Held writes, for a program whose run must change the files all at once
// or not at all: every write joins its file's transaction as with
// grouping, but no bound commits it. Only commit_writes does (0, or the
// status of a write or commit that failed: then nothing held is kept when
// the failure came before the commits); discard_writes takes back every
// file's held writes. A file closed meanwhile keeps its held writes for
// them; a process that ends or is killed without commit_writes keeps none.
// Commits of several files follow each other, one file at a time.
void hold_writes(bool on);  // switching commits what is pending first
bool writes_held();
void discard_writes();

// File operations outside the call, on files that are not open. A
// record-manager file has journal files beside it; these take them along,
// and a moved file never inherits the journal an older file of the target
// name left (after a crash), which would otherwise be applied to it.
// Results are DOS error codes (0 for success).
int move_file(std::string_view from, std::string_view to);
int remove_file(std::string_view name);

// What the service could not do in full without failing the call (a log
// beside a read-only file that could not be read, so that its latest
// records are not seen), one line at a time, oldest first; false when
// there is none. The database library writes them into its log.
bool take_notice(std::string* out);

// The record position the position block holds (0 when none yet).
inline std::uint32_t position_of(const std::uint8_t* position_block) {
  return get_record_position(position_block + posblock::kRecordPosition);
}

}  // namespace recmgr
