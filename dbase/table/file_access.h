// Checked file access and file names for the dBASE table library. Every
// failure raises (errno values for the system's failures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbase/table/owned.h"
#include "dbase/table/packed_date.h"
#include "platform/dos/dos_file.h"

namespace dbase {

// Opens for reading and writing; a failure raises the errno value with the
// name as given as the message.
dos::Handle x_open(std::string_view path);
void x_close(dos::Handle h);
// An open file owned by a scope, closed with x_close.
using XFileOwner = XOwned<dos::Handle, x_close, dos::Handle{-1}>;
void x_seek(dos::Handle h, std::int64_t offset);
// Reads n bytes; a failure raises errno, fewer bytes raise kXShortRead.
void x_read(dos::Handle h, void* buf, std::size_t n);
// Reads up to n bytes and returns how many came (a failure raises errno).
std::size_t x_read_some(dos::Handle h, void* buf, std::size_t n);
// Writes n bytes; a failure raises errno, a short write ENOSPC (28).
void x_write(dos::Handle h, const void* buf, std::size_t n);

// The full lower-case DOS path of a name (drive, root, the current
// directory of the drive put in front of a relative name).
std::string x_fullpath(std::string_view path);
// Position of the extension's dot in the name's last component, or the
// name's length when it has none. A dot that begins the component or
// follows another dot is no extension.
std::size_t x_extpos(std::string_view name);
// Today as a day number.
DbDayNumber x_today();

}  // namespace dbase
