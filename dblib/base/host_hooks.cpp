/*
 * Keeps the host's hooks and the library settings in two process-wide objects and passes each
 * report to its matching hook, formatting printf-style arguments first; a report whose hook is
 * empty is dropped.
 */
#include "dblib/base/host_hooks.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "dblib/base/msg_log.h"

namespace dblib {

namespace {
HostHooks g_hooks;
LibrarySettings g_settings;
}  // namespace

void set_host_hooks(HostHooks hooks) { g_hooks = std::move(hooks); }
HostHooks& host_hooks() { return g_hooks; }

void ProcessError(int code, const char* routine, int flag, const std::string& values) {
  if (g_hooks.ProcessError) g_hooks.ProcessError(code, routine, flag, values);
}

void DebugMessage(const char* format, ...) {
  // Leaving before va_start skips the formatting when nobody listens and leaves no va_list without
  // its va_end.
  if (!g_hooks.DebugMessage) return;
  va_list ap;
  va_start(ap, format);
  std::string text = vformat_text(format, ap);
  va_end(ap);
  g_hooks.DebugMessage(text);
}

void MsgBox(int type, const char* format, ...) {
  if (!g_hooks.MsgBox) return;
  va_list ap;
  va_start(ap, format);
  std::string text = vformat_text(format, ap);
  va_end(ap);
  g_hooks.MsgBox(type, text);
}

LibrarySettings& library_settings() { return g_settings; }
void reset_library_settings() { g_settings = LibrarySettings{}; }

}  // namespace dblib
