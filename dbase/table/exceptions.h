// Numbered exceptions of the dBASE table library.
//
// Every routine of the library reports failure by raising an XException: a
// 16-bit code and an optional message (absent and empty are different). A
// guarded region is an XRegion scope; at most kXMaxRegions can be active at
// once, and entering one more raises kXFramesFull to the enclosing handler.
//
// What a routine acquires is held by an owner (dbase/table/owned.h), which
// releases it when a raise passes, so that a handler needs no clean-up of
// its own:
//
//     DbTableOwner t(x_new<DbTable>(kTagTable));  // closed again on a raise
//     XRegion region;  // a full stack raises to the enclosing regions
//     ...
//     return t.release();
//
// x_guarded(body, clean_up) runs a body in a region with a clean-up for a
// raise. A program's main runs its body through x_main, which prints the two
// console lines for an exception that nothing caught and returns exit code 1.
//
// Headers of the library, one concern each:
//   dbase/table/exceptions.h      this file: codes, XException, XRegion, raising, texts
//   dbase/table/decimal_parse.h   the one locale-independent decimal number reader
//   dbase/table/packed_date.h     packed dates and day numbers
//   dbase/table/dos_services.h    DOS date, time, current drive and directory
//   dbase/table/name_search.h     sorted-name search, keyword match, byte search, case
//   dbase/table/owned.h           owners that release on a raise: XOwned, XOnRaise, XRestore
//   dbase/table/tagged_heap.h     x_alloc / x_calloc / x_free with per-tag statistics
//   dbase/table/block_cache.h     XCache, XCacheClient: MRU block cache with write-back
//   dbase/table/file_access.h     x_read, x_write, x_seek, x_fullpath, x_extpos, x_today
//   dbase/table/dbf_layout.h      byte layout of the table header, descriptors, memo header
//   dbase/table/table.h           DbTable: db_open, db_close, db_go, records, order hooks
//   dbase/table/field.h           db_field, db_fieldnum, db_fieldval, db_scatter
//   dbase/table/memo.h            DbtMemoFile: db_openmemo, db_closememo
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dbase/table/owned.h"

namespace dbase {

using XErrorCode = std::int16_t;

// The library's own codes (0x40xx, the expression codes, are named by the
// expression engine; every code has its text in x_errtext).
enum : XErrorCode {
  kXAssert = 0x1000,        // consistency failure (raised as an assertion)
  kXShortRead = 0x1001,     // short read, move past the end twice
  kXNoMemory = 0x1008,      // the heap cannot supply a block
  kXFramesFull = 0x100C,    // too many guarded regions
  kXNullTable = 0x12C1,     // a field operation without a table
  kXBadField = 0x12C2,      // no such field
  kXFieldType = 0x12C3,     // field type differs from the type asked for
  kXBadFieldType = 0x12C4,  // field type letter is none of C, D, L, M, N
  kXNoHeaderEnd = 0x3001,   // descriptors not followed by 0Dh
  kXBadMode = 0x3004,       // positioning mode other than 0, 1, 2
  kXBeforeStart = 0x3005,   // move before the first record twice
  kXNoOrder = 0x3008,       // seek without a selected order
  kXBadPage = 0x3009,       // order page with a negative key count
  kXBadSlot = 0x300A,       // order slot outside 0 to 9
  kXKeyNotFound = 0x300B,   // current record's key missing from the order
  kXKeysSaved = 0x300C,     // old keys saved twice
  kXNotDbase = 0x300E,      // not a dBASE III table (also a header whose fields do not fit)
};

// Guarded regions that may be active at once (a 59-frame stack whose frame 0
// is a sentinel).
inline constexpr int kXMaxRegions = 58;

// Longest message an exception carries; longer ones are cut.
inline constexpr std::size_t kXMessageMax = 79;

struct XException : std::exception {
  XException(XErrorCode c, std::optional<std::string> m);
  XErrorCode code;
  std::optional<std::string> message;  // at most kXMessageMax characters
  // "code text" (and ": message"), for diagnostics outside the library.
  const char* what() const noexcept override;

 private:
  std::string what_;
};

// One guarded region. The constructor raises kXFramesFull (to the enclosing
// regions) when kXMaxRegions are already active.
class XRegion {
 public:
  XRegion();
  ~XRegion();
  XRegion(const XRegion&) = delete;
  XRegion& operator=(const XRegion&) = delete;
  // Regions active now.
  static int depth();
};

[[noreturn]] void x_raise(XErrorCode code, std::optional<std::string_view> message);
[[noreturn]] void x_raise_code(XErrorCode code);
// Raises an errno value; errno 0 (which would mean "no error") raises kXAssert.
[[noreturn]] void x_raise_errno(int err);
// Raises an errno value with the file name as the message (after a failed open).
[[noreturn]] void x_raise_oserr(int err, std::string_view name);
// Raises `code` with "Source file %s, Line %d" as the message.
[[noreturn]] void x_assert_fail(XErrorCode code, std::string_view source, int line);
[[noreturn]] void x_assert_errno(int err, std::string_view source, int line);

// The errno value of a DOS error code from the platform layer (a missing
// file is ENOENT, denied access EACCES, a full disk ENOSPC, ...).
int x_errno_of_dos(int dos_error);

// Number of codes, from 0, that are errno values and take the system's text.
inline constexpr int kXErrnoCount = 134;

// The text of a code: the system's text for errno values, the library's own
// text for its codes, else "Unknown exception: %X". The result is valid until
// the next call.
const char* x_errtext(XErrorCode code);

// Copies at most n-1 characters of src into dst, pads with NULs and always
// stores a NUL at dst[n-1]; returns dst. n must be at least 1.
char* x_copyn(char* dst, const char* src, std::size_t n);

// Runs body inside a guarded region; when anything is raised, runs clean_up
// and lets the raise go on (a failure of clean_up itself is dropped).
template <class Body, class CleanUp>
decltype(auto) x_guarded(Body&& body, CleanUp&& clean_up) {
  XRegion region;
  XOnRaise on_raise(std::ref(clean_up));
  return body();
}

// Writes the console lines of an exception that nothing caught:
// "Error: %s\n" with the code's text and, when it carries one,
// "Message: %s\n".
void x_report_uncaught(const XException& e, std::FILE* out);

// A program's main: runs body and returns its exit code. An exception that
// nothing caught runs on_uncaught (the program's own clean-up, may be empty),
// then prints the console lines to stdout and gives exit code 1. Out of
// memory counts as kXNoMemory.
int x_main(const std::function<int()>& body, const std::function<void()>& on_uncaught = {});

}  // namespace dbase
