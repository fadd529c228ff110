/*
 * Wraps the platform's file calls so that failures arrive as raised errno codes, and builds full
 * lower-case paths from partial ones. Each wrapper tests the platform's result and translates it
 * with x_errno_of_dos, so a normal return means the call succeeded. The path functions work on
 * text alone, apart from asking for the current drive and directory.
 */
#include "dbase/table/file_access.h"

#include <cerrno>

#include "dbase/table/dos_services.h"
#include "dbase/table/exceptions.h"
#include "dbase/table/name_search.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos_path.h"

namespace dbase {

dos::Handle x_open(std::string_view path) {
  dos::Handle h = -1;
  int rc = dos::open(path, dos::Access::ReadWrite, &h);
  if (rc != dos::kOk) x_raise_oserr(x_errno_of_dos(rc), path);
  return h;
}

void x_close(dos::Handle h) {
  int rc = dos::close(h);
  if (rc != dos::kOk) x_raise_errno(x_errno_of_dos(rc));
}

void x_seek(dos::Handle h, std::int64_t offset) {
  int rc = dos::seek(h, offset, dos::Whence::Begin, nullptr);
  if (rc != dos::kOk) x_raise_errno(x_errno_of_dos(rc));
}

// A short count is returned, not raised, for callers that can accept the end of the file; x_read
// is the strict form.
std::size_t x_read_some(dos::Handle h, void* buf, std::size_t n) {
  std::size_t got = 0;
  int rc = dos::read(h, buf, n, &got);
  if (rc != dos::kOk) x_raise_errno(x_errno_of_dos(rc));
  return got;
}

void x_read(dos::Handle h, void* buf, std::size_t n) {
  if (x_read_some(h, buf, n) < n) x_raise_code(kXShortRead);
}

void x_write(dos::Handle h, const void* buf, std::size_t n) {
  std::size_t put = 0;
  int rc = dos::write(h, buf, n, &put);
  if (rc != dos::kOk) x_raise_errno(x_errno_of_dos(rc));
  // DOS reports a full disk as a successful write with a short count, so the count has to be
  // checked as well.
  if (put < n) x_raise_errno(ENOSPC);
}

namespace {

// A lone "." or ".." component (followed by a separator or the end).
bool dot_component(std::string_view p, std::size_t dots) { return p.size() == dots || dos::is_sep(p[dots]); }

std::string lower(std::string s) {
  lowcase_bytes(reinterpret_cast<std::uint8_t*>(s.data()), s.size());
  return s;
}

}  // namespace

std::string x_fullpath(std::string_view path) {
  std::string out;
  if (path.size() >= 2 && dos::ascii_is_letter(path[0]) && path[1] == ':') {
    if (path.size() >= 3 && dos::is_sep(path[2])) return lower(std::string(path));
    out = get_current_dir(path[0]);
    // Only a root such as "c:\" is 3 characters long, and it already ends in a backslash. With
    // "c:\data" current, "c:x" gives "c:\data\x" and "c:" alone gives "c:\data".
    if (out.size() > 3 && path.size() > 2) out += '\\';
    out += path.substr(2);
  } else if (!path.empty() && path[0] == '.' &&
             (dot_component(path, 1) || (path.size() >= 2 && path[1] == '.' && dot_component(path, 2)))) {
    // Only "." and ".." as whole components name directories: ".profile"
    // is a file name relative to the current directory (below).
    out = get_current_dir(0);
    std::string_view rest;
    if (path.size() >= 2 && path[1] == '.') {
      rest = path.substr(2);
      if (out.size() > 3) {
        std::size_t cut = out.find_last_of("\\/");
        // Removes the last directory but keeps the root's backslash: "c:\data\port" is cut at 7 to
        // "c:\data", and "c:\data", whose last separator is at 2, becomes "c:\".
        out.resize(cut < 3 ? 3 : cut);
      }
    } else {
      rest = path.substr(1);
    }
    // At the root both sides bring a separator; dropping one makes ".\x" into "c:\x", not "c:\\x".
    if (!rest.empty() && dos::is_sep(rest[0]) && !out.empty() && dos::is_sep(out.back()))
      rest.remove_prefix(1);
    out += rest;
  } else if (!path.empty() && dos::is_sep(path[0])) {
    out += get_drive_letter();
    out += ':';
    out += path;
  } else {
    out = get_current_dir(0);
    if (out.size() > 3) out += '\\';
    out += path;
  }
  return lower(std::move(out));
}

std::size_t x_extpos(std::string_view name) {
  // Only the last component counts, so the dot in "a.b\file" is ignored. "data.dbf" gives 4.
  std::size_t start = name.find_last_of("\\/:");
  start = start == std::string_view::npos ? 0 : start + 1;
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < start) return name.size();
  // A leading dot (".profile") or one that follows another dot ("..") starts no extension, and the
  // full length is returned.
  if (dot == start || name[dot - 1] == '.') return name.size();
  return dot;
}

DbDayNumber x_today() {
  int month, day, year;
  get_dos_date(&month, &day, &year);
  return date_to_daynum(pack_date(year, month, day));
}

}  // namespace dbase
