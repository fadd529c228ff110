// DOS text files: lines end with CR LF when written; CR LF or LF is read, and
// a Ctrl-Z ends the text.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/dos/dos_file.h"

namespace dos {

// A buffered text reader over a DOS file.
struct TextReader {
  Handle h = -1;
  std::string buf;
  std::size_t pos = 0;
  bool eof = false;
  bool error = false;
};

int text_open(std::string_view path, TextReader* r);
// Reads one line without its line end; false at the end of the text.
bool text_read_line(TextReader* r, std::string* line);
// Reads up to n characters as fgets would (keeping the '\n', dropping CR).
bool text_gets(TextReader* r, std::string* line, std::size_t max_chars);
// Skips the rest of the current line, its line end included (for a reader
// that keeps only the first part of an over-long line).
void text_skip_line(TextReader* r);
void text_close(TextReader* r);

// Writes text to a file, turning every '\n' into CR LF. Returns 0 or a DOS
// error code; a short write is kErrDiskFull.
int text_write(Handle h, std::string_view text);
std::string to_dos_text(std::string_view text);

// printf into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace dos
