#include "portimport/dbf/ffstor.h"

#include <cstring>

#include "platform/dos/dos_file.h"
#include "platform/dos/le_bytes.h"

namespace portimport {

namespace {

dos::Handle g_file = -1;
bool g_created = false;  // this run created the file, so it may delete it

bool SeekSlot(int slot, int key) {
  if (g_file < 0 || key < 0 || key > kFfstorKeyMax || slot < 0 || slot > 1) return false;
  const std::int64_t offset =
      (static_cast<std::int64_t>(key) * 2 + slot) * static_cast<std::int64_t>(kFfstorSlotSize);
  std::int64_t pos = 0;
  return dos::seek(g_file, offset, dos::Whence::Begin, &pos) == dos::kOk;
}

int Store(char* line, int slot, int key) {
  if (!SeekSlot(slot, key)) return -1;
  std::uint8_t bytes[kFfstorSlotSize] = {};
  std::size_t n = strnlen(line, kFfstorLineMax);
  std::memcpy(bytes, line, n);
  le::put_i16(bytes + n + 1, static_cast<std::int16_t>(key));
  return dos::write(g_file, bytes, sizeof bytes, nullptr) == dos::kOk ? 0 : -1;
}

int Fetch(char* line, int slot, int key) {
  std::uint8_t bytes[kFfstorSlotSize] = {};
  std::size_t got = 0;
  const bool read =
      SeekSlot(slot, key) && dos::read(g_file, bytes, sizeof bytes, &got) == dos::kOk && got == sizeof bytes;
  std::memset(line, 0, kFfstorSlotSize);
  if (!read) return -1;  // past the end: nothing was kept there
  const void* nul = std::memchr(bytes, 0, kFfstorLineMax + 1);
  if (!nul) return -1;
  const std::size_t n = static_cast<const std::uint8_t*>(nul) - bytes;
  const int stored = le::get_i16(bytes + n + 1);
  // A kept line is never empty; an empty slot is a gap that was never
  // written, whose zero bytes would otherwise match key 0.
  if (n == 0 || stored != key) return -1;
  std::memcpy(line, bytes, n);
  return 0;
}

}  // namespace

int FfstorAccess(char* line, int slot, int key, int operation) {
  switch (operation) {
    case kFfstorOpen: {
      if (g_file >= 0) return 0;
      // Made anew: lines kept by an earlier run that ended early must not
      // answer for numbers of this run.
      dos::Handle h = -1;
      if (dos::create(kFfstorFile, &h) != dos::kOk) return -1;
      g_file = h;
      g_created = true;
      return 0;
    }
    case kFfstorStore: return Store(line, slot, key);
    case kFfstorFetch: return Fetch(line, slot, key);
    case kFfstorRemove:
      if (g_file >= 0) dos::close(g_file);
      g_file = -1;
      if (g_created) dos::remove(kFfstorFile);
      g_created = false;
      return 0;
    default: return -1;
  }
}

}  // namespace portimport
