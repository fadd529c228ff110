/*
 * Reads DOS text through a buffer filled in chunks of up to 8192 bytes, and writes it with CR LF
 * line ends. The line functions draw characters from next_char, which calls fill when the buffer
 * is used up. The buffer, position and end flags live in the caller's TextReader, which text_open
 * resets and text_close releases.
 */
#include "platform/dos/dos_text.h"

#include <cstdarg>
#include <vector>

namespace dos {
namespace {

constexpr char kCtrlZ = 0x1a;

bool fill(TextReader* r) {
  if (r->eof) return false;
  char chunk[8192];
  std::size_t got = 0;
  if (read(r->h, chunk, sizeof chunk, &got) != kOk) {
    // A failed read ends the text just as the end of the file does; only this flag tells the two
    // apart.
    r->error = true;
    r->eof = true;
    return false;
  }
  if (got == 0) {
    r->eof = true;
    return false;
  }
  r->buf.erase(0, r->pos);
  r->pos = 0;
  r->buf.append(chunk, got);
  return true;
}

// Next character of the text, or -1 at its end (end of file or Ctrl-Z).
int next_char(TextReader* r) {
  if (r->pos >= r->buf.size() && !fill(r)) return -1;
  char c = r->buf[r->pos];
  if (c == kCtrlZ) {
    // With eof set and the buffer empty, fill refuses to read on, so later calls return -1 too.
    r->eof = true;
    r->buf.clear();
    r->pos = 0;
    return -1;
  }
  ++r->pos;
  return static_cast<unsigned char>(c);
}

}  // namespace

int text_open(std::string_view path, TextReader* r) {
  *r = TextReader{};
  return open(path, Access::Read, &r->h);
}

// A line longer than max_chars comes in pieces: "abc\n" with a limit of 3 gives "abc", then "\n".
bool text_gets(TextReader* r, std::string* line, std::size_t max_chars) {
  line->clear();
  while (line->size() < max_chars) {
    int c = next_char(r);
    if (c < 0) return !line->empty();
    if (c == '\r') {
      // CR LF and a lone CR before LF both read as one line end
      continue;
    }
    line->push_back(static_cast<char>(c));
    if (c == '\n') return true;
  }
  return true;
}

void text_skip_line(TextReader* r) {
  for (int c = next_char(r); c >= 0 && c != '\n'; c = next_char(r)) {}
}

bool text_read_line(TextReader* r, std::string* line) {
  line->clear();
  bool any = false;
  for (;;) {
    int c = next_char(r);
    if (c < 0) return any;
    any = true;
    if (c == '\n') {
      // Only a CR right before the LF goes; one inside the line stays.
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
    line->push_back(static_cast<char>(c));
  }
}

void text_close(TextReader* r) {
  if (r->h >= 0) close(r->h);
  r->h = -1;
}

std::string to_dos_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

int text_write(Handle h, std::string_view text) {
  std::string out = to_dos_text(text);
  return write(h, out.data(), out.size(), nullptr);
}

std::string format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // The measuring pass uses up ap, so the second pass needs its own copy.
  va_list ap2;
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string out;
  if (n > 0) {
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, ap2);
    out.assign(buf.data(), static_cast<std::size_t>(n));
  }
  va_end(ap2);
  return out;
}

}  // namespace dos
