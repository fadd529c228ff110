#include "deltas/core/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "dblib/base/host_hooks.h"
#include "dblib/base/msg_log.h"
#include "dblib/base/profile.h"
#include "dblib/flat/flat_file.h"
#include "dblib/member/library_seams.h"
#include "dblib/pool/chunk_dump.h"
#include "dblib/pool/chunk_maint.h"
#include "dblib/pool/chunk_memory.h"
#include "dblib/pool/currents.h"
#include "dblib/pool/swap_file.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/recfile/bt_ops.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/schema_layout.h"
#include "dblib/schema/schema_records.h"
#include "dblib/schema/startup.h"
#include "deltas/core/delta_process.h"
#include "deltas/core/flat_seam.h"
#include "deltas/core/options.h"
#include "deltas/screen/message_box.h"
#include "deltas/screen/screen_text.h"
#include "dialogs/ega_glyph.h"
#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_heap.h"
#include "platform/dos/dos_text.h"
#include "platform/screen/graphics.h"
#include "platform/screen/screen_backend.h"

namespace deltas {

namespace {

constexpr const char* kLogName = "deltas.log";
constexpr const char* kPathFile = "deltas.pth";
constexpr const char* kSwapName = "deltas.tmp";
constexpr std::size_t kTempBufferSize = 2048;
// The research classes kept in flat files, in the order they are declared.
constexpr std::int16_t kFlatResearchClasses[] = {3080, 3070, 3090, 3110, 3112, 3115, 3130};

gfx::VideoConfig g_config;

// A decimal environment setting as atol reads it, or the default.
std::int32_t env_long(const char* name, std::int32_t default_value) {
  std::optional<std::string> v = dos::get_env(name);
  if (!v || v->empty()) return default_value;
  return static_cast<std::int32_t>(std::atol(v->c_str()));
}

void console(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// BIOS video mode of a display type; 0 for the types above 13 (no change).
int video_mode_of(int type) {
  switch (type) {
    case 0:
    case 2: return 7;
    case 1:
    case 3: return 4;
    case 4:
    case 12: return 15;
    case 5: return 14;
    case 6:
    case 7:
    case 8:
    case 9:
    case 11: return 16;
    case 10: return 5;
    case 13: return 19;
    default: return 0;
  }
}

// Tries the display types 11, 9 and 8; true when one was set.
bool set_graphics() {
  g_config = gfx::get_video_config();
  for (std::int16_t type : {11, 9, 8}) {
    program_state().display_type = type;
    if (SetGraphicsMode()) return true;
  }
  return false;
}

void text_mode_fallback() {
  if (!gfx::set_video_mode(3) && !gfx::set_video_mode(2)) gfx::set_video_mode(7);
}

void font_setup() {
  const int type = program_state().display_type;
  SelectFontTable(type);
  SetCoordinateScaling(type);
  dialogs::EgaFontInit();
}

void install_hooks() {
  dblib::HostHooks hooks;
  hooks.ProcessError = DeltasProcessError;
  hooks.DebugMessage = [](const std::string&) {};
  hooks.MsgBox = MsgBoxHook;
  dblib::set_host_hooks(std::move(hooks));
}

// The memory box of a failed "AllMemory"; the exit code.
int memory_failure(std::int32_t needed) {
  if (!set_graphics()) {
    text_mode_fallback();
    console("Program Requires Graphics\n");
    return -1;
  }
  font_setup();
  dblib::log_line("Insufficient memory to allocate %ld bytes", static_cast<long>(needed));
  std::string text =
      "** Initialization **\nThis process needs more conventional\nmemory than you currently have "
      "available.\n\n"
      "   Needed: %6ld bytes\nAvailable: %6ld bytes\n\nPlease Re-Boot now (Press Ctrl-Alt-Del) then make\n"
      "more memory available before processing this\nupdate. If you are concerned or need help making\n"
      "more memory available, please call:\n";
  text += kSupportLine;
  MsgBoxColor(kBoxShowWait, text.c_str(), 4, 4, 14,
              {static_cast<long>(needed), static_cast<long>(FreeDosMemory())});
  RestoreVideoMode();
  return -1;
}

// KB as a 32-bit byte count: a setting too large for it wraps around as
// the 32-bit product always did, without overflowing a signed number.
std::int32_t kb_bytes(std::int32_t kb) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(kb) * 1024u);
}

// Makes "AllMemory" from VKAAM KB down in 1 KB steps to VKMAM + 1 KB.
dblib::Chunk* make_all_memory(std::int32_t* needed) {
  dblib::Chunk* pool = nullptr;
  std::int32_t size = kb_bytes(env_long("VKAAM", 198));
  for (;;) {
    const std::int32_t floor = kb_bytes(env_long("VKMAM", 172));
    *needed = floor;
    if (size <= floor || pool) break;
    pool = dblib::create_chunk("AllMemory", static_cast<std::uint32_t>(size));
    if (!pool) size -= 1024;
  }
  return pool;
}

void close_log_handle() {
  dblib::LibrarySettings& lib = dblib::library_settings();
  ProgramState& ps = program_state();
  // The console is only let go: closing it would silence every later
  // console message of the run.
  if ((ps.log_target == ProgramState::LogTarget::File || ps.log_target == ProgramState::LogTarget::Printer) &&
      lib.log_file >= 0)
    dos::close(lib.log_file);
  lib.log_file = -1;
  ps.log_target = ProgramState::LogTarget::None;
}

}  // namespace

ProgramState& program_state() {
  static ProgramState state;
  return state;
}

void CloseLogStream() { close_log_handle(); }

void OpenLogFile(const char* name, bool append) {
  close_log_handle();
  dos::Handle h = -1;
  int rc = append ? dblib::open_log_for_append(name, &h) : dos::create(name, &h);
  if (rc != dos::kOk) return;  // the log stays off
  dblib::library_settings().log_file = h;
  program_state().log_target = ProgramState::LogTarget::File;
}

void LogToConsole() {
  close_log_handle();
  dblib::library_settings().log_file = 1;
  program_state().log_target = ProgramState::LogTarget::Console;
}

void LogToPrinter() {
  close_log_handle();
  // The printer is the file TESS_PRINTER names (lines appended); without it
  // there is no printer and the log is off.
  std::optional<std::string> printer = dos::get_env("TESS_PRINTER");
  if (!printer || printer->empty()) return;
  dos::Handle h = -1;
  if (dblib::open_log_for_append(*printer, &h) != dos::kOk) return;
  dblib::library_settings().log_file = h;
  program_state().log_target = ProgramState::LogTarget::Printer;
}

int SetGraphicsMode() {
  const int type = program_state().display_type;
  if (type > 13) return 1;
  const int mode = video_mode_of(type);
  if (g_config.mode == mode) return 1;
  if (!gfx::set_video_mode(mode)) return 0;
  g_config = gfx::get_video_config();
  return 1;
}

void RestoreVideoMode() { gfx::set_video_mode(gfx::kDefaultMode); }

std::int32_t FreeDosMemory() {
  std::int32_t n = 655360;
  while (n > 20480) {
    void* block = dos::heap_alloc(dos::HeapSource::Huge, static_cast<std::size_t>(n));
    if (block) {
      dos::heap_free(block);
      return n;
    }
    n -= 256;
  }
  return n;
}

void DeltasProcessError(int code, const char* routine, int flag, const std::string& values) {
  // The routine is named (its address would differ from run to run); the
  // values the library passes along close the line.
  dblib::log_line("ProcessError(%d,%s,%d): ProcessError %s", code, routine ? routine : "?", flag,
                  values.c_str());
}

void ReadPathOverrides() {
  dos::TextReader r;
  if (dos::text_open(kPathFile, &r) != dos::kOk) return;
  std::string line;
  // Pieces of at most 79 characters, read as fgets does. A last line
  // without its line end is not used (the read that returns it meets the
  // end of the file); the first piece of a longer line is.
  constexpr std::size_t kPiece = 79;
  while (dos::text_gets(&r, &line, kPiece)) {
    if (line.empty() || (line.back() != '\n' && line.size() < kPiece)) continue;
    int type = 0, subtype = 0;
    char dir[80] = {};
    if (std::sscanf(line.c_str(), "%d %d %79s", &type, &subtype, dir) != 3) continue;
    dblib::log_line("Setting Path: %d %d %s", type, subtype, dir);
    if (std::strlen(dir) >= dblib::schema::kTypPathSize) {
      // The path field must keep its terminating zero: a longer directory
      // would name another place.
      dblib::log_line("Setting Path: %s: longer than %d characters, not used", dir,
                      static_cast<int>(dblib::schema::kTypPathSize - 1));
      continue;
    }
    std::uint8_t* t = dblib::DMGetType(static_cast<std::int16_t>(type), static_cast<std::int16_t>(subtype));
    // The record stays locked for the run: the override lives in the cache.
    if (t) dblib::put_field_text(t + dblib::schema::kTypPathOff, dblib::schema::kTypPathSize, dir);
  }
  dos::text_close(&r);
}

void Shutdown() {
  ProgramState& ps = program_state();
  if (const std::int16_t st = dblib::bt_commit_writes()) {
    dblib::log_line("Shutdown: the record-manager writes could not be committed (status %d)", st);
    ps.commit_failed = true;
  }
  dblib::bt_group_writes(false);
  dblib::CloseCurrents();
  dblib::DMShutdown();
  if (ps.all_memory) {
    dblib::dump_chunks(ps.all_memory);
    dblib::close_chunk(ps.all_memory);
    ps.all_memory = nullptr;
    dblib::library_settings().master_chunk = nullptr;
  }
  dblib::close_swap_file();
  close_log_handle();
}

int RunDeltas(int argc, const char* const argv[]) {
  ProgramState& ps = program_state();
  ps = {};
  reset_delta_run_state();
  // A swap file that a killed run left holds member data and is of no use:
  // it goes at once, also in a run that ends before it opens its own.
  dos::remove(kSwapName);
  // A key wait that no key can end (no terminal, a used-up key script) ends
  // the program as a memory box would: with -1.
  screen::set_input_exhausted(255);
  dblib::install_library_seams(dblib::Profile::Deltas);
  install_hooks();
  InstallFlatUpdate();
  dblib::LibrarySettings& lib = dblib::library_settings();

  dos::set_env("VKCC", "2");
  dos::set_env("VKCG", "1");
  lib.swap_file_name = kSwapName;
  lib.quiet_alloc = 1;
  std::int32_t needed = 0;
  ps.all_memory = make_all_memory(&needed);
  lib.quiet_alloc = 0;
  if (!ps.all_memory) return memory_failure(needed);
  lib.master_chunk = ps.all_memory;
  lib.bt_open_mode = -1;

  if (argc < 2) {
    PrintUsage();
    dblib::close_chunk(ps.all_memory);
    lib.master_chunk = nullptr;
    ps.all_memory = nullptr;
    return 0;
  }

  OpenLogFile(kLogName, true);
  lib.log_echo = 0;
  dblib::log_line("%s", std::string(40, '=').c_str());
  dblib::dump_chunks(ps.all_memory);

  for (int i = 1; i < argc; ++i)
    if (OptionIs(argv[i], "-term", 5)) ps.terminate = true;

  if (!set_graphics()) {
    text_mode_fallback();
    console("Program Requires Graphics");
    dblib::log_line("Program Requires Graphics");
    dblib::dump_chunks(ps.all_memory);
    dblib::close_chunk(ps.all_memory);
    ps.all_memory = nullptr;
    lib.master_chunk = nullptr;
    dblib::close_swap_file();
    close_log_handle();
    return -3;
  }
  font_setup();

  ps.temp_buffer = dblib::get_chunk_memory(kTempBufferSize);
  lib.dmTempBuffer = ps.temp_buffer;

  dblib::open_swap_file();
  dblib::DMStartup();
  dblib::OpenCurrents();

  ReadPathOverrides();
  for (std::int16_t cls : kFlatResearchClasses) {
    dblib::AddFlatClass(cls, 0);
    dblib::AddFlatClass(cls, -1);
  }
  // The run's record-manager writes are grouped into transactions, committed
  // at the end of each delta file and at shut-down (the schema file that
  // DMStartup may have built is committed already).
  dblib::bt_group_writes(true);

  const int r = ScanOptions(argc, argv);
  // After an early end Shutdown has run: the buffer went with "AllMemory".
  if (r == kOptionsDone && ps.temp_buffer) dblib::release_chunk_memory(ps.temp_buffer);
  ps.temp_buffer = nullptr;
  lib.dmTempBuffer = nullptr;
  if (r != kOptionsDone) return r;
  if (ps.terminate) RestoreVideoMode();
  Shutdown();
  if (ps.terminate) dblib::bt_stop();
  return ps.commit_failed ? -1 : 0;
}

}  // namespace deltas
