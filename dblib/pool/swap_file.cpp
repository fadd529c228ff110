#include "dblib/pool/swap_file.h"

#include <cstring>
#include <string>
#include <vector>

#include "dblib/base/error_codes.h"
#include "dblib/base/host_hooks.h"
#include "dblib/base/msg_log.h"
#include "dblib/base/profile.h"
#include "dblib/pool/chunk_dump.h"
#include "platform/dos/dos_file.h"

namespace dblib {

namespace {

struct SwapState {
  dos::Handle file = -1;
  std::string file_name;  // the name it was created under (removed at close)
  SwapGeometry geometry{32, 4096, 512};
  std::vector<std::uint8_t> bitmap;
  std::vector<SwapDirectoryEntry> entries;
  bool fail_writes = false;
};

SwapState g_swap;

// The swap file holds member data and nothing of use after the run: it is
// removed at the program's end even when the host never closes it.
struct SwapFileAtExit {
  ~SwapFileAtExit() {
    if (g_swap.file >= 0) {
      dos::close(g_swap.file);
      g_swap.file = -1;
      dos::remove(g_swap.file_name);
    }
  }
};
SwapFileAtExit g_swap_at_exit;

std::uint32_t total_units() { return g_swap.geometry.bitmap_bytes * 8; }

bool unit_taken(std::uint32_t u) {
  if (u / 8 >= g_swap.bitmap.size()) return true;
  return (g_swap.bitmap[u / 8] >> (u % 8)) & 1;
}

void report(const char* routine) { ProcessError(kErrInternal, routine, 1); }

}  // namespace

SwapGeometry swap_geometry() {
  const ProfileTable& pt = profile_table();
  return SwapGeometry{pt.swap_unit_bytes, pt.swap_bitmap_bytes, pt.swap_max_entries};
}

std::uint32_t swap_units(std::uint32_t n) { return n / g_swap.geometry.unit_bytes + 1; }

bool swap_file_is_open() { return g_swap.file >= 0; }

int open_swap_file() {
  if (g_swap.file >= 0) return 1;
  const std::string& name = library_settings().swap_file_name;
  // The file is made anew each run. It holds member data: an old file of the
  // name is removed (a symbolic link itself, never its target) and the new
  // one is created owner-only without following links. A dangling link
  // goes too (an existence test would follow it and miss it).
  dos::remove(name);
  dos::Handle h = -1;
  if (dos::create_private(name, &h) != dos::kOk) return 0;
  g_swap.file = h;
  g_swap.file_name = name;
  g_swap.geometry = swap_geometry();
  g_swap.bitmap.assign(g_swap.geometry.bitmap_bytes, 0);
  g_swap.entries.clear();
  return 1;
}

void close_swap_file() {
  if (g_swap.file < 0) return;
  dos::close(g_swap.file);
  g_swap.file = -1;
  // Nothing in it is of use after the run, and it holds member data.
  dos::remove(g_swap.file_name);
  g_swap.bitmap.assign(g_swap.bitmap.size(), 0);
  g_swap.entries.clear();
}

void set_swap_write_failure(bool fail) { g_swap.fail_writes = fail; }

namespace {

// First fit of `need` units: the first unit of the run, or -1. With need 0,
// the longest free run is measured into *longest instead.
std::int64_t first_fit(std::uint32_t need, std::uint32_t* longest = nullptr) {
  std::uint32_t total = total_units();
  std::uint32_t f = 0;
  while (f < total) {
    if (unit_taken(f)) {
      ++f;
      continue;
    }
    std::uint32_t run = 0;
    while (f + run < total && !unit_taken(f + run) && (need == 0 || run < need)) ++run;
    if (longest && run > *longest) *longest = run;
    if (need != 0 && run >= need) return f;
    f += run + 1;  // go on behind the taken unit
  }
  return -1;
}

}  // namespace

std::int32_t find_swap_space(std::uint32_t n) {
  const std::int64_t unit = first_fit(swap_units(n));
  if (unit >= 0) return static_cast<std::int32_t>(unit * g_swap.geometry.unit_bytes);
  report("find_swap_space");
  return -1;
}

bool swap_can_take(std::uint32_t n) {
  if (g_swap.file < 0 || g_swap.entries.size() >= g_swap.geometry.max_entries) return false;
  return first_fit(swap_units(n)) >= 0;
}

std::int64_t swap_room() {
  if (g_swap.file < 0 || g_swap.entries.size() >= g_swap.geometry.max_entries) return -1;
  std::uint32_t longest = 0;
  first_fit(0, &longest);
  // A piece of n bytes takes n / unit + 1 units.
  return static_cast<std::int64_t>(longest) * g_swap.geometry.unit_bytes - 1;
}

void mark_swap_space(std::int32_t offset, std::uint32_t n, bool taken) {
  if (offset < 0) return;
  std::uint32_t first = static_cast<std::uint32_t>(offset) / g_swap.geometry.unit_bytes;
  std::uint32_t count = swap_units(n);
  for (std::uint32_t u = first; u < first + count && u < total_units(); ++u) {
    if (u / 8 >= g_swap.bitmap.size()) break;
    std::uint8_t bit = static_cast<std::uint8_t>(1u << (u % 8));
    if (taken)
      g_swap.bitmap[u / 8] |= bit;
    else
      g_swap.bitmap[u / 8] &= static_cast<std::uint8_t>(~bit);
  }
}

bool swap_unit_taken(std::uint32_t unit) { return unit < total_units() && unit_taken(unit); }

int find_swap_entry(const Chunk* c, std::int32_t id) {
  std::int32_t serial = chunk_serial(c);
  for (std::size_t i = 0; i < g_swap.entries.size(); ++i)
    if (g_swap.entries[i].chunk_serial == serial && g_swap.entries[i].id == id) return static_cast<int>(i);
  return -1;
}

int release_swap_entry(const Chunk* c, std::int32_t id) {
  int i = find_swap_entry(c, id);
  if (i < 0) return -1;
  const SwapDirectoryEntry& e = g_swap.entries[static_cast<std::size_t>(i)];
  mark_swap_space(e.file_offset, e.byte_count, false);
  g_swap.entries.erase(g_swap.entries.begin() + i);
  return static_cast<int>(g_swap.entries.size());
}

void release_swap_entries_of(const Chunk* c) {
  std::int32_t serial = chunk_serial(c);
  for (std::size_t i = g_swap.entries.size(); i-- > 0;) {
    const SwapDirectoryEntry& e = g_swap.entries[i];
    if (e.chunk_serial != serial) continue;
    mark_swap_space(e.file_offset, e.byte_count, false);
    g_swap.entries.erase(g_swap.entries.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

int swap_entry_count() { return static_cast<int>(g_swap.entries.size()); }
SwapDirectoryEntry swap_entry(int index) { return g_swap.entries.at(static_cast<std::size_t>(index)); }

bool write_disk_chunk(Chunk* c, std::int32_t id, const std::uint8_t* data, std::uint32_t n) {
  release_swap_entry(c, id);
  if (g_swap.file < 0) {
    report("write_disk_chunk");
    return false;
  }
  if (g_swap.entries.size() >= g_swap.geometry.max_entries) {
    report("write_disk_chunk");
    return false;
  }
  std::int32_t offset = find_swap_space(n);
  if (offset < 0) return false;
  int rc =
      g_swap.fail_writes ? dos::kErrWriteFault : dos::seek(g_swap.file, offset, dos::Whence::Begin, nullptr);
  if (rc == dos::kOk && n > 0) rc = dos::write(g_swap.file, data, n, nullptr);
  if (rc != dos::kOk) {
    log_line("write_disk_chunk(%s,%ld): write failed (%d)", chunk_name(c).c_str(), static_cast<long>(id), rc);
    report("write_disk_chunk");
    return false;
  }
  mark_swap_space(offset, n, true);
  g_swap.entries.push_back(SwapDirectoryEntry{chunk_serial(c), id, n, offset, {}});
  return true;
}

void keep_disk_chunk(Chunk* c, std::int32_t id, const std::uint8_t* data, std::uint32_t n) {
  release_swap_entry(c, id);
  if (swap_room() >= static_cast<std::int64_t>(n) && !g_swap.fail_writes) {
    const auto offset = static_cast<std::int32_t>(first_fit(swap_units(n)) * g_swap.geometry.unit_bytes);
    int rc = dos::seek(g_swap.file, offset, dos::Whence::Begin, nullptr);
    if (rc == dos::kOk && n > 0) rc = dos::write(g_swap.file, data, n, nullptr);
    if (rc == dos::kOk) {
      mark_swap_space(offset, n, true);
      g_swap.entries.push_back(SwapDirectoryEntry{chunk_serial(c), id, n, offset, {}});
      return;
    }
  }
  // No place in the file (its space went to what was swapped out to make
  // room): the data stays in memory until it is read back or freed.
  g_swap.entries.push_back(SwapDirectoryEntry{chunk_serial(c), id, n, -1, {data, data + n}});
}

std::uint8_t* find_disk_chunk(Chunk* c, std::uint8_t* stub, std::uint8_t* buffer) {
  const ProfileTexts& texts = profile_table().texts;
  std::int32_t id = sc_id(stub);
  int i = find_swap_entry(c, id);
  std::string addr = chunk_address_text(c, buffer);
  bool failed = false;
  if (i < 0) {
    log_line(texts.swap_not_found, chunk_name(c).c_str(), static_cast<long>(id), addr.c_str());
    failed = true;
  }
  if (!buffer) {
    log_line(texts.swap_no_buffer, chunk_name(c).c_str(), static_cast<long>(id), addr.c_str());
    failed = true;
  }
  if (!failed) {
    const SwapDirectoryEntry& e = g_swap.entries[static_cast<std::size_t>(i)];
    // The entry must hold exactly the stub's former data, or the buffer
    // would be left partly unread.
    std::uint32_t former = sc_stamp(stub);
    std::uint32_t expected = former >= 2 ? former * layout::kUnit - 2 * layout::kUnit : 0;
    if (e.byte_count != expected) {
      log_line("find_disk_chunk(%s,%ld,%s): size %lu, expected %lu", chunk_name(c).c_str(),
               static_cast<long>(id), addr.c_str(), static_cast<unsigned long>(e.byte_count),
               static_cast<unsigned long>(expected));
      failed = true;
    }
  }
  if (!failed && g_swap.entries[static_cast<std::size_t>(i)].file_offset < 0) {
    const SwapDirectoryEntry& e = g_swap.entries[static_cast<std::size_t>(i)];
    if (e.byte_count > 0) std::memcpy(buffer, e.held.data(), e.byte_count);
  } else if (!failed) {
    const SwapDirectoryEntry& e = g_swap.entries[static_cast<std::size_t>(i)];
    std::size_t got = 0;
    int rc = g_swap.file < 0 ? dos::kErrInvalidHandle
                             : dos::seek(g_swap.file, e.file_offset, dos::Whence::Begin, nullptr);
    if (rc == dos::kOk && e.byte_count > 0) rc = dos::read(g_swap.file, buffer, e.byte_count, &got);
    if (rc != dos::kOk || (e.byte_count > 0 && got != e.byte_count)) {
      log_line("find_disk_chunk(%s,%ld,%s): read failed (%d)", chunk_name(c).c_str(), static_cast<long>(id),
               addr.c_str(), rc);
      failed = true;
    }
  }
  if (failed) {
    // The stub and its data in the swap file stay, so a later read-back can
    // still succeed.
    dump_chunks(c);
    report("find_disk_chunk");
    return nullptr;
  }
  release_swap_entry(c, id);
  return buffer;
}

}  // namespace dblib
