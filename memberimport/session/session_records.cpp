#include "memberimport/session/session_records.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "platform/dos/le_bytes.h"

namespace memberimport {

namespace {

// Reads exactly n bytes unless the file ends first; true when all came.
bool ReadExactly(dos::Handle file, std::uint8_t* into, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    std::size_t got = 0;
    if (dos::read(file, into + done, n - done, &got) != dos::kOk || got == 0) return false;
    done += got;
  }
  return true;
}

// The two fields whose records may be shorter than the field.
bool TakesShortRecords(int group, int id) { return (group == 7 && id == 94) || (group == 12 && id == 62); }

}  // namespace

std::int16_t TransferRecordHeader(dos::Handle file, SessionRecordHeader* header) {
  std::uint8_t raw[kRecordHeaderSize];
  if (!ReadExactly(file, raw, sizeof raw)) return 0;
  header->group = le::get_i16(raw + kRecordGroupOffset);
  header->id = le::get_i16(raw + kRecordIdOffset);
  header->size = le::get_u16(raw + kRecordSizeOffset);
  return 1;
}

std::int16_t TransferRecordData(dos::Handle file, std::uint8_t* field, int n) {
  if (n < 0) return 0;
  // A record cut short by the end of the file leaves its field as it was:
  // part of a number or text must not be converted as the record.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(n));
  if (!ReadExactly(file, data.data(), data.size())) return 0;
  std::copy(data.begin(), data.end(), field);
  return 1;
}

// Skipping by a forward seek within the file's length has the effect of
// reading the bytes one at a time: it stops at the end of the file.
std::int16_t SkipRecordBytes(dos::Handle file, int n) {
  if (n <= 0) return 1;
  std::int64_t here = 0, end = 0;
  if (dos::seek(file, 0, dos::Whence::Current, &here) != dos::kOk || dos::length(file, &end) != dos::kOk)
    return 0;
  if (end - here < n) {
    dos::seek(file, 0, dos::Whence::End, nullptr);
    return 0;
  }
  return dos::seek(file, n, dos::Whence::Current, nullptr) == dos::kOk ? 1 : 0;
}

std::int16_t TransferSessionRecord(dos::Handle file, OldSessionImage& image) {
  SessionRecordHeader h;
  if (!TransferRecordHeader(file, &h)) return 0;
  const SessionField field = OldSessionLayout(image, h.group, h.id);
  const int size = h.size;
  if (!field.data) {
    dblib::DebugMessage("Skipping bytes %d %d %d", size, h.group, h.id);
    return SkipRecordBytes(file, size);
  }
  if (size == field.size) return TransferRecordData(file, field.data, size);
  // A record longer than its field is never read into it: it is treated as
  // any other size mismatch below.
  if (TakesShortRecords(h.group, h.id) && size < field.size)
    return TransferRecordData(file, field.data, size);
  // Kept as the older version wrote its sessions: (13,3) of another size
  // is expected and passes without a message.
  if (h.group == 13 && h.id == 3) return SkipRecordBytes(file, size);
  dblib::DebugMessage("Size mismatch group %d Id %d appl %d file %d", h.group, h.id, field.size, size);
  return SkipRecordBytes(file, size);
}

void LoadOldSession(dos::Handle file, OldSessionImage& image) {
  while (TransferSessionRecord(file, image)) {}
}

}  // namespace memberimport
