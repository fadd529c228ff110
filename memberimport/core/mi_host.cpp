/*
 * Keeps one log handle and one count of library errors for the whole program. Text from ImportLogf
 * and from the library's hooks reaches the log through WriteImportLog, which drops it while the
 * handle is -1. The count starts at zero in InstallImportHooks, grows in the ProcessError hook and
 * is handed over and cleared by TakeLibraryErrors.
 */
#include "memberimport/core/mi_host.h"

#include "dblib/base/error_codes.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "dblib/base/error_codes.h"
#include "dblib/base/host_hooks.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_text.h"

namespace memberimport {

namespace {
dos::Handle g_log = -1;
}  // namespace

bool OpenImportLog(const std::string& path) {
  // An earlier log is closed first, since create would overwrite its handle and leave that file
  // open.
  CloseImportLog();
  if (dos::create(path, &g_log) != dos::kOk) g_log = -1;
  return g_log >= 0;
}

void CloseImportLog() {
  if (g_log >= 0) dos::close(g_log);
  g_log = -1;
}

bool ImportLogOpen() { return g_log >= 0; }

void WriteImportLog(std::string_view text) {
  if (g_log < 0 || text.empty()) return;
  // A log that can no longer be written is given up, not retried at every line.
  if (dos::text_write(g_log, text) != dos::kOk) CloseImportLog();
}

void ImportLogf(const char* format, ...) {
  if (g_log < 0) return;
  va_list ap;
  va_start(ap, format);
  // Measuring the length uses up an argument list, so that pass gets the copy and ap stays fresh
  // for the formatting pass. The buffer's extra byte holds the NUL, which is not logged.
  va_list copy;
  va_copy(copy, ap);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n > 0) {
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, ap);
    WriteImportLog(std::string_view(buf.data(), static_cast<std::size_t>(n)));
  }
  va_end(ap);
}

std::string ProcessErrorText(int code, const char* routine, int flag) {
  return dos::format("ProcessError(): a=%d, b=%s, c=%d", code, routine ? routine : "?", flag);
}

namespace {
int g_library_errors = 0;
}  // namespace

int TakeLibraryErrors() {
  const int n = g_library_errors;
  g_library_errors = 0;
  return n;
}

void InstallImportHooks() {
  g_library_errors = 0;
  dblib::HostHooks hooks;
  hooks.ProcessError = [](int code, const char* routine, int flag, const std::string&) {
    if (code != dblib::kErrClassFileMissing) ++g_library_errors;
    dblib::DebugMessage("%s", ProcessErrorText(code, routine, flag).c_str());
  };
  hooks.DebugMessage = [](const std::string& text) { WriteImportLog(text); };
  // The library's boxes (schema-building counters, research notices) are
  // not shown in this program.
  hooks.MsgBox = [](int, const std::string&) {};
  dblib::set_host_hooks(hooks);
}

}  // namespace memberimport
