// The library's diagnostic log: one routine that writes a line into the log
// file the host opened (LibrarySettings::log_file), and a hex dump of a
// memory block through it.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace dblib {

// printf-style; writes one line to the log, ending it with exactly one CR LF
// whether or not the format ends with a newline (every newline inside the
// text is written as CR LF too). With log_echo set the line also goes to
// DebugMessage, without its line end. The caller's format is never changed.
// Result: 0 without a log file, else 0 when the line reached the file or a
// DOS error code. An empty format writes nothing.
int log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a finished line (no format characters are interpreted).
int log_text(std::string_view line);

// Writes `length` bytes as hex-dump lines: "%04X " offset, 16 "%02X "
// columns (three blanks for each missing byte of a short last line), then
// the bytes as characters (below 32 or above 126 as '.'). Nothing for a
// length of 0 or less.
void log_hex_dump(const void* buffer, std::int32_t length);
// One hex-dump line of up to 16 bytes at offset `offset` (without line end).
std::string hex_dump_line(const std::uint8_t* bytes, int count, std::int32_t offset);

// Opens a log file for appending (created when missing), as the hosts open
// theirs ("a+"); 0 and the handle, or a DOS error code. The host stores the
// handle in LibrarySettings::log_file and closes it at its end.
int open_log_for_append(std::string_view path, int* handle);

// vsnprintf into a std::string.
std::string vformat_text(const char* format, va_list ap);

}  // namespace dblib
