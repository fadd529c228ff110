#include "dblib/base/msg_log.h"

#include <cstdio>
#include <cstring>

#include "dblib/base/host_hooks.h"
#include "platform/dos/dos_file.h"

namespace dblib {

std::string vformat_text(const char* format, va_list ap) {
  va_list ap2;
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, format, ap2);
  va_end(ap2);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, ap);
    out.resize(static_cast<std::size_t>(n));
  }
  return out;
}

namespace {

// Echo and file output of one finished line. `had_newline` tells whether the
// caller's text ended with a newline, `empty_format` whether it was empty.
int write_log(std::string text, bool empty_format) {
  LibrarySettings& s = library_settings();
  bool had_newline = !text.empty() && text.back() == '\n';
  if (had_newline) text.pop_back();
  if (s.log_echo) {
    HostHooks& h = host_hooks();
    if (h.DebugMessage) h.DebugMessage(text);
  }
  if (s.log_file < 0) return 0;
  if (empty_format) return 0;
  // Every line end written to the log is CR LF; a CR LF already in the text
  // is kept as it is.
  std::string out;
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(c);
  }
  out += "\r\n";
  // Each line goes to the file at once (unbuffered), so the log is complete
  // up to the last call even when the program stops abruptly.
  return dos::write(s.log_file, out.data(), out.size(), nullptr);
}

}  // namespace

int log_line(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = vformat_text(format, ap);
  va_end(ap);
  return write_log(std::move(text), format[0] == '\0');
}

int log_text(std::string_view line) { return write_log(std::string(line), line.empty()); }

std::string hex_dump_line(const std::uint8_t* bytes, int count, std::int32_t offset) {
  char buf[8];
  std::string line;
  line.reserve(5 + 48 + 16);
  std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(offset));
  line += buf;
  for (int i = 0; i < 16; ++i) {
    if (i < count) {
      std::snprintf(buf, sizeof buf, "%02X ", bytes[i]);
      line += buf;
    } else {
      line += "   ";
    }
  }
  for (int i = 0; i < count; ++i) {
    std::uint8_t b = bytes[i];
    line.push_back(b < 32 || b > 126 ? '.' : static_cast<char>(b));
  }
  return line;
}

int open_log_for_append(std::string_view path, int* handle) {
  dos::Handle h = -1;
  int rc = dos::open(path, dos::Access::ReadWrite, &h);
  if (rc == dos::kErrFileNotFound) rc = dos::create(path, &h);
  if (rc != dos::kOk) return rc;
  rc = dos::seek(h, 0, dos::Whence::End, nullptr);
  if (rc != dos::kOk) {
    dos::close(h);
    return rc;
  }
  *handle = h;
  return dos::kOk;
}

void log_hex_dump(const void* buffer, std::int32_t length) {
  if (length <= 0 || buffer == nullptr) return;
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  for (std::int32_t o = 0; o < length; o += 16) {
    int count = length - o < 16 ? static_cast<int>(length - o) : 16;
    log_text(hex_dump_line(p + o, count, o));
  }
}

}  // namespace dblib
