/*
 * Raises, describes and finally reports the library's numbered errors. The raising helpers reduce
 * their argument to a 16-bit code and end in a thrown XException, whose constructor cuts the
 * message and builds the full text. XRegion objects share one depth counter that limits their
 * nesting. x_main stands outermost: it catches what the body let through, runs the program's
 * clean-up, then prints.
 */
#include "dbase/table/exceptions.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/dos/dos_file.h"

namespace dbase {

namespace {

int g_depth = 0;

// An absent message stays absent and an empty one stays empty; 80 characters become 79.
std::optional<std::string> cut_message(std::optional<std::string> m) {
  if (m && m->size() > kXMessageMax) m->resize(kXMessageMax);
  return m;
}

}  // namespace

XException::XException(XErrorCode c, std::optional<std::string> m)
    : code(c), message(cut_message(std::move(m))) {
  // Copied at once, since x_errtext may return a buffer that its next call overwrites.
  what_ = x_errtext(code);
  if (message) {
    what_ += ": ";
    what_ += *message;
  }
}

const char* XException::what() const noexcept { return what_.c_str(); }

XRegion::XRegion() {
  // The region being entered is dropped: the exception goes to the ones
  // that enclose it.
  if (g_depth >= kXMaxRegions) x_raise_code(kXFramesFull);
  // Counted only after the check: a constructor that throws gets no destructor call, so counting
  // earlier would leave the depth one too high for good.
  ++g_depth;
}

XRegion::~XRegion() { --g_depth; }

int XRegion::depth() { return g_depth; }

void x_raise(XErrorCode code, std::optional<std::string_view> message) {
  // The copy lets a caller pass a view of a local buffer, as x_assert_fail does, which is gone
  // once the throw unwinds.
  std::optional<std::string> m;
  if (message) m.emplace(*message);
  throw XException(code, std::move(m));
}

void x_raise_code(XErrorCode code) { throw XException(code, std::nullopt); }

namespace {

// errno 0 means "no error": raising it would read as success, so the
// library's consistency-failure code stands in for it.
XErrorCode errno_code(int err) {
  // Above 0x7fff the value would not fit the signed 16-bit code.
  if (err <= 0 || err > 0x7fff) return kXAssert;
  return static_cast<XErrorCode>(err);
}

}  // namespace

void x_raise_errno(int err) { x_raise_code(errno_code(err)); }

void x_raise_oserr(int err, std::string_view name) { x_raise(errno_code(err), name); }

void x_assert_fail(XErrorCode code, std::string_view source, int line) {
  char text[64];
  std::snprintf(text, sizeof text, "Source file %.*s, Line %d", static_cast<int>(source.size()),
                source.data(), line);
  x_raise(code, std::string_view(text));
}

void x_assert_errno(int err, std::string_view source, int line) {
  x_assert_fail(errno_code(err), source, line);
}

int x_errno_of_dos(int dos_error) {
  switch (dos_error) {
    case dos::kErrFileNotFound:
    case dos::kErrPathNotFound: return ENOENT;
    case dos::kErrTooManyOpen: return EMFILE;
    case dos::kErrAccessDenied:
    case dos::kErrSharing: return EACCES;
    case dos::kErrInvalidHandle: return EBADF;
    case dos::kErrInvalidFunction:
    case dos::kErrInvalidAccess: return EINVAL;
    case dos::kErrInvalidDrive: return ENODEV;
    case dos::kErrDiskFull: return ENOSPC;
    case dos::kErrFileExists: return EEXIST;
    default: return EIO;
  }
}

char* x_copyn(char* dst, const char* src, std::size_t n) {
  std::strncpy(dst, src, n - 1);
  // strncpy stores no NUL of its own when src fills all n-1 places.
  dst[n - 1] = '\0';
  return dst;
}

void x_report_uncaught(const XException& e, std::FILE* out) {
  std::fprintf(out, "Error: %s\n", x_errtext(e.code));
  if (e.message) std::fprintf(out, "Message: %s\n", e.message->c_str());
  std::fflush(out);
}

int x_main(const std::function<int()>& body, const std::function<void()>& on_uncaught) {
  // The failure is copied out of its handler because the exception object ends there, while the
  // clean-up and the printing come later.
  std::optional<XException> uncaught;
  std::string other;
  try {
    return body();
  } catch (const XException& e) {
    uncaught = e;
  } catch (const std::bad_alloc&) {
    uncaught = XException(kXNoMemory, std::nullopt);
  } catch (const std::exception& e) {
    other = e.what();
  }
  // The program ends with the first failure's lines either way.
  if (on_uncaught) x_release_quietly(on_uncaught);
  if (uncaught) {
    x_report_uncaught(*uncaught, stdout);
  } else {
    std::fprintf(stdout, "Error: %s\n", other.c_str());
    std::fflush(stdout);
  }
  return 1;
}

}  // namespace dbase
