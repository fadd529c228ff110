/*
 * Carries out DOS file calls on POSIX descriptors: a Handle is the descriptor itself. Paths pass
 * through host_path first, and failures come back as DOS codes, made from errno by from_errno or,
 * where a missing directory must be told from a missing file, by open_error. The module keeps no
 * state of its own, so position and open mode live in the kernel's descriptor. The whole-file and
 * syncing calls at the end are built from the simpler ones, and there the order of steps decides
 * what survives a power cut.
 */
#include "platform/dos/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_path.h"

namespace dos {
namespace {

// Several host errors share one DOS code, and a value not listed becomes kErrGeneral. Callers pass
// errno straight after the failed call, before another call can change it.
int from_errno(int e) {
  switch (e) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EMFILE:
    case ENFILE: return kErrTooManyOpen;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP: return kErrAccessDenied;
    case EBADF: return kErrInvalidHandle;
    case EEXIST: return kErrFileExists;
    case ENOSPC:
    case EDQUOT: return kErrDiskFull;
    case EINVAL: return kErrInvalidFunction;
    default: return kErrGeneral;
  }
}

// A missing directory part is "path not found", as DOS reports it.
int open_error(const std::string& host) {
  // Saved first because the stat below may overwrite errno.
  int e = errno;
  if (e == ENOENT) {
    std::string::size_type slash = host.rfind('/');
    // Without a slash the parent is the working directory, and with the slash at 0 it is the root;
    // neither is checked, so ENOENT stays "file not found".
    if (slash != std::string::npos && slash > 0) {
      struct stat st;
      if (::stat(host.substr(0, slash).c_str(), &st) != 0) return kErrPathNotFound;
    }
  }
  return from_errno(e);
}

// On failure *out is -1, so a caller never keeps a stale handle. The mode matters only when flags
// has O_CREAT.
int open_host(const std::string& host, int flags, mode_t mode, Handle* out) {
  int fd;
  do {
    fd = ::open(host.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *out = -1;
    return open_error(host);
  }
  // Linux lets a directory be opened read-only, so it is refused here with the code that EISDIR
  // gives for a write open.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    *out = -1;
    return kErrAccessDenied;
  }
  *out = fd;
  return kOk;
}

}  // namespace

int open(std::string_view path, Access access, Handle* out) {
  int flags = access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR;
  return open_host(host_path(path), flags, 0, out);
}

int create(std::string_view path, Handle* out) {
  return open_host(host_path(path), O_RDWR | O_CREAT | O_TRUNC, 0666, out);
}

int create_private(std::string_view path, Handle* out) {
  return open_host(host_path(path), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, out);
}

int close(Handle h) {
  if (h < 0) return kErrInvalidHandle;
  return ::close(h) == 0 ? kOk : from_errno(errno);
}

// Loops over short host reads, so fewer than n bytes with kOk means end of file. After a fault
// *got still tells how many bytes arrived before it.
int read(Handle h, void* buf, std::size_t n, std::size_t* got) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(h, static_cast<char*>(buf) + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (got) *got = done;
      return errno == EBADF ? kErrInvalidHandle : kErrReadFault;
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  if (got) *got = done;
  return kOk;
}

int write(Handle h, const void* buf, std::size_t n, std::size_t* put) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::write(h, static_cast<const char*>(buf) + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      // A full disk leaves the loop instead of returning, so the end of the function can choose
      // the report: if 600 of 1000 bytes fit, a caller with put gets 600 and kOk, one without gets
      // kErrDiskFull.
      if (errno == ENOSPC || errno == EDQUOT) break;
      if (put) *put = done;
      return errno == EBADF ? kErrInvalidHandle : kErrWriteFault;
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  if (put) {
    *put = done;
    return kOk;
  }
  return done == n ? kOk : kErrDiskFull;
}

int seek(Handle h, std::int64_t offset, Whence whence, std::int64_t* pos) {
  int w = whence == Whence::Begin ? SEEK_SET : whence == Whence::Current ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(h, static_cast<off_t>(offset), w);
  if (r < 0) return from_errno(errno);
  if (pos) *pos = r;
  return kOk;
}

int length(Handle h, std::int64_t* len) {
  struct stat st;
  if (::fstat(h, &st) != 0) return from_errno(errno);
  *len = st.st_size;
  return kOk;
}

int truncate_here(Handle h) {
  off_t at = ::lseek(h, 0, SEEK_CUR);
  if (at < 0) return from_errno(errno);
  return ::ftruncate(h, at) == 0 ? kOk : from_errno(errno);
}

int flush(Handle h) { return ::fsync(h) == 0 ? kOk : from_errno(errno); }

int get_file_time(Handle h, std::uint16_t* date, std::uint16_t* time) {
  struct stat st;
  if (::fstat(h, &st) != 0) return from_errno(errno);
  host_time_words(st.st_mtime, date, time);
  return kOk;
}

int set_file_time(Handle h, std::uint16_t date, std::uint16_t time) {
  struct tm tm = {};
  // Date word 5821h unpacks to 44, 1 and 1: tm_year 124 (2024), tm_mon 0 (January), day 1.
  tm.tm_year = ((date >> 9) & 0x7f) + 80;
  tm.tm_mon = ((date >> 5) & 0x0f) - 1;
  tm.tm_mday = date & 0x1f;
  tm.tm_hour = (time >> 11) & 0x1f;
  tm.tm_min = (time >> 5) & 0x3f;
  tm.tm_sec = (time & 0x1f) * 2;
  // Lets mktime work out whether daylight saving time applies to that local time.
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  struct timespec ts[2] = {{t, 0}, {t, 0}};
  return ::futimens(h, ts) == 0 ? kOk : from_errno(errno);
}

int access(std::string_view path, AccessTest mode) {
  int m = mode == AccessTest::Exists  ? F_OK
          : mode == AccessTest::Write ? W_OK
          : mode == AccessTest::Read  ? R_OK
                                      : (R_OK | W_OK);
  return ::access(host_path(path).c_str(), m) == 0 ? kOk : from_errno(errno);
}

int remove(std::string_view path) {
  std::string host = host_path(path);
  struct stat st;
  // lstat looks at the name itself, so a symbolic link to a directory is not taken for a directory
  // and the link is what gets unlinked.
  if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kErrAccessDenied;
  return ::unlink(host.c_str()) == 0 ? kOk : open_error(host);
}

int rename(std::string_view from, std::string_view to) {
  std::string src = host_path(from);
  std::string dst = host_path(to);
  return ::rename(src.c_str(), dst.c_str()) == 0 ? kOk : open_error(src);
}

namespace {

// fsync of an open of the host path (a file or a directory).
int sync_host(const std::string& host) {
  int fd;
  do {
    // Read-only because a directory cannot be opened for writing; open_host would not do, as it
    // refuses directories.
    fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return open_error(host);
  int rc = ::fsync(fd) == 0 ? kOk : from_errno(errno);
  ::close(fd);
  return rc;
}

// "data/x" gives "data", "/x" gives "/", and a bare "x" gives ".".
std::string host_directory(const std::string& host) {
  std::string::size_type slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

}  // namespace

int sync_file(std::string_view path) {
  const std::string host = host_path(path);
  int rc = sync_host(host);
  return rc ? rc : sync_host(host_directory(host));
}

int rename_synced(std::string_view from, std::string_view to) {
  // The data must reach the disk before the rename; otherwise a power cut could leave the new name
  // on a file with missing content.
  if (int rc = sync_host(host_path(from))) return rc;
  if (int rc = rename(from, to)) return rc;
  return sync_host(host_directory(host_path(to)));
}

int replace(std::string_view from, std::string_view to) {
  std::string src = host_path(from);
  std::string dst = host_path(to);
  struct stat st;
  if (::stat(dst.c_str(), &st) == 0) {
    // Only a process that may give files away keeps the owner.
    if (::chown(src.c_str(), st.st_uid, st.st_gid) != 0 && errno != EPERM) return from_errno(errno);
    // Set after the owner, since chown may clear set-ID bits, and before the rename, so the file
    // never appears under its final name with its old permissions.
    if (::chmod(src.c_str(), st.st_mode & 07777) != 0) return from_errno(errno);
  }
  return rename_synced(from, to);
}

int make_dir(std::string_view path) {
  std::string host = host_path(path);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return ::mkdir(host.c_str(), 0777) == 0 ? kOk : from_errno(errno);
}

int remove_dir(std::string_view path) {
  return ::rmdir(host_path(path).c_str()) == 0 ? kOk : from_errno(errno);
}

bool is_dir(std::string_view path) {
  struct stat st;
  return ::stat(host_path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int free_space(std::string_view path, std::uint64_t* bytes) {
  std::string host = host_path(path);
  struct statvfs vfs;
  // A prefix such as "C:" or "dir\" names a directory; a file name that does
  // not exist yet is measured on its directory.
  while (::statvfs(host.c_str(), &vfs) != 0) {
    // The search starts before a trailing slash, so "data/new/" goes to "data" and then to ".";
    // the climb ends with an error if "." or "/" itself fails.
    std::string::size_type slash = host.find_last_of('/', host.size() > 1 ? host.size() - 2 : 0);
    if (host == "." || host == "/") return from_errno(errno);
    host = slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
  }
  *bytes = static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
  return kOk;
}

int read_file(std::string_view path, std::string* out) {
  Handle h;
  int rc = open(path, Access::Read, &h);
  if (rc) return rc;
  out->clear();
  char buf[65536];
  for (;;) {
    std::size_t got = 0;
    // A failed open leaves *out untouched, but a read fault here leaves the chunks appended so
    // far.
    rc = read(h, buf, sizeof buf, &got);
    if (rc) break;
    if (got == 0) break;
    out->append(buf, got);
  }
  close(h);
  return rc;
}

int write_file(std::string_view path, std::string_view data) {
  Handle h;
  int rc = create(path, &h);
  if (rc) return rc;
  // The null put turns a short write into kErrDiskFull. The file is closed either way, and the
  // write's error takes precedence over the close's.
  rc = write(h, data.data(), data.size(), nullptr);
  int rc2 = close(h);
  return rc ? rc : rc2;
}

int sync_fs(std::string_view path) {
  std::string host = host_path(path);
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  // When the path cannot be opened, the file system of the working directory is synced instead.
  if (fd < 0) fd = ::open(".", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return from_errno(errno);
  int rc = ::syncfs(fd) == 0 ? kOk : from_errno(errno);
  ::close(fd);
  return rc;
}

}  // namespace dos
