// DOS file services over POSIX files.
//
// Every call returns 0 on success or a DOS error code (below) and never
// ignores a failure of the host. Handles are small integers, -1 for none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// DOS error codes returned by the calls of this module.
enum : int {
  kOk = 0,
  kErrInvalidFunction = 1,
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrTooManyOpen = 4,
  kErrAccessDenied = 5,
  kErrInvalidHandle = 6,
  kErrInvalidAccess = 12,
  kErrInvalidDrive = 15,
  kErrNoMoreFiles = 18,
  kErrWriteFault = 29,
  kErrReadFault = 30,
  kErrGeneral = 31,
  kErrSharing = 32,
  kErrDiskFull = 39,
  kErrFileExists = 80,
};

using Handle = int;

enum class Access { Read, Write, ReadWrite };

int open(std::string_view path, Access access, Handle* out);
// Creates the file or empties an existing one; opened for reading and writing.
int create(std::string_view path, Handle* out);
// Creates a new file with owner-only permissions; fails with kErrFileExists
// when the name exists and never follows a symbolic link (for scratch files
// that hold private data).
int create_private(std::string_view path, Handle* out);
int close(Handle h);

// Reads up to n bytes; *got is what was read (0 at end of file).
int read(Handle h, void* buf, std::size_t n, std::size_t* got);
// Writes n bytes; *put < n means the disk is full (the call still returns 0,
// as DOS does). Pass nullptr to get kErrDiskFull for a short write instead.
int write(Handle h, const void* buf, std::size_t n, std::size_t* put);

enum class Whence { Begin, Current, End };
int seek(Handle h, std::int64_t offset, Whence whence, std::int64_t* pos);
int length(Handle h, std::int64_t* len);
// Cuts or extends the file at the current position.
int truncate_here(Handle h);
// Forces written data to the disk.
int flush(Handle h);

// Modification date and time of an open file as DOS words
// (date: (year-1980)<<9 | month<<5 | day; time: hour<<11 | minute<<5 | sec/2).
int get_file_time(Handle h, std::uint16_t* date, std::uint16_t* time);
int set_file_time(Handle h, std::uint16_t date, std::uint16_t time);

enum class AccessTest { Exists = 0, Write = 2, Read = 4, ReadWrite = 6 };
int access(std::string_view path, AccessTest mode);
int remove(std::string_view path);
int rename(std::string_view from, std::string_view to);
// Renames `from` over an existing `to` in one step; the new file first
// takes the replaced file's permissions (and, where the process may, its
// owner), so that replacing a file never widens who may read or write it.
int replace(std::string_view from, std::string_view to);
int make_dir(std::string_view path);
int remove_dir(std::string_view path);
bool is_dir(std::string_view path);

// Free bytes on the file system that holds the path (its directory part when
// the path names a file that does not exist yet).
int free_space(std::string_view path, std::uint64_t* bytes);

// The whole content of a file, or of the part that fits `limit`.
int read_file(std::string_view path, std::string* out);
// Writes a whole file (created or emptied).
int write_file(std::string_view path, std::string_view data);

// Makes a written file last a power cut: its data, then the directory entry
// that names it.
int sync_file(std::string_view path);
// Puts a whole work file in the place of `to` so that after a power cut the
// name holds the old file or the whole new one: the work file's data is
// synced, the file renamed, and the directory of `to` synced.
int rename_synced(std::string_view from, std::string_view to);

// Syncs the file system that holds the path.
int sync_fs(std::string_view path);

}  // namespace dos
