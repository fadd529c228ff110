// The chunk swap file: raw data of swapped-out sub-chunks at known offsets,
// an in-memory map of its free space and a directory keyed by (chunk serial,
// sub-chunk id). The file is valid only while the program runs; it holds
// member data, so it is created owner-only, never through a symbolic link,
// and removed when the host closes it.
#pragma once

#include <cstdint>
#include <vector>

#include "dblib/pool/chunk.h"

namespace dblib {

struct SwapDirectoryEntry {
  std::int32_t chunk_serial = 0;
  std::int32_t id = 0;
  std::uint32_t byte_count = 0;
  std::int32_t file_offset = 0;  // -1: the bytes are held in memory (`held`)
  std::vector<std::uint8_t> held;
};

// Geometry of the swap file by profile: deltas 32-byte units and a
// 4,096-byte bitmap with 512 directory entries; memberimport 256-byte units,
// a 512-byte bitmap and 128 entries (both 1 MiB).
struct SwapGeometry {
  std::uint32_t unit_bytes;
  std::uint32_t bitmap_bytes;
  std::uint32_t max_entries;
};
SwapGeometry swap_geometry();

// 1 when the swap file is open (created anew at the first call of a run).
int open_swap_file();
// Closes and removes the swap file.
void close_swap_file();
bool swap_file_is_open();

// Writes a sub-chunk's data; false (with the report) when the directory is
// full, no place fits or the write fails. Nothing is then kept of it.
bool write_disk_chunk(Chunk* c, std::int32_t id, const std::uint8_t* data, std::uint32_t n);
// Reads a stub's data back into the buffer and releases its swap space; the
// buffer on success. nullptr (with the report) when the entry is missing,
// there is no buffer or the read fails: the entry then stays.
std::uint8_t* find_disk_chunk(Chunk* c, std::uint8_t* stub, std::uint8_t* buffer);
// Puts a sub-chunk's data back after a read-back that could not be
// finished (its entry was released to make room): into the swap file where
// a place fits, else held in memory under its entry, so that it is never
// lost. Nothing is reported.
void keep_disk_chunk(Chunk* c, std::int32_t id, const std::uint8_t* data, std::uint32_t n);
// Whether the open swap file can take a piece of n bytes now (a place fits
// and the directory has room). Nothing is reported.
bool swap_can_take(std::uint32_t n);
// Bytes of the largest piece the open swap file can take now, -1 when it
// can take none (no free unit, or the directory full): a walk over the whole
// space map. Nothing is reported.
std::int64_t swap_room();
// File offset of the first free run that fits n bytes, or -1 (reported).
std::int32_t find_swap_space(std::uint32_t n);
void mark_swap_space(std::int32_t offset, std::uint32_t n, bool taken);
int find_swap_entry(const Chunk* c, std::int32_t id);
int release_swap_entry(const Chunk* c, std::int32_t id);
// Drops every entry of a chunk whose memory goes back as a whole.
void release_swap_entries_of(const Chunk* c);

// Units a piece of n bytes takes: n / unit + 1.
std::uint32_t swap_units(std::uint32_t n);
int swap_entry_count();
SwapDirectoryEntry swap_entry(int index);
bool swap_unit_taken(std::uint32_t unit);

// Test seam: when set, every write of the swap file fails.
void set_swap_write_failure(bool fail);

}  // namespace dblib
