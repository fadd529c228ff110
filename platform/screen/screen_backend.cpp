// Start-up and shut-down of the screen backend, the input-exhausted exit,
// and pictures of the screen.

#include "platform/screen/screen_backend.h"

#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_file.h"
#include "platform/screen/cp437.h"
#include "platform/screen/graphics.h"
#include "platform/screen/screen_internal.h"
#include "platform/screen/video.h"

namespace screen {
namespace {

// State shared by all the start, stop and exit paths below. starting is true while a start is
// under way, so that screen writes made meanwhile don't start a backend again. exiting tells
// at_exit that the last pictures are already dealt with.
struct Backends {
  Backend current = Backend::None;
  bool starting = false;
  bool at_exit_registered = false;
  int exit_code = 1;
  std::function<void()> handler;
  bool exiting = false;
  std::chrono::steady_clock::time_point last_refresh;
};

// A function-local static is built on first use. register_at_exit calls this before std::atexit,
// so the object is destroyed only after at_exit has run and can still be used there.
Backends& backends() {
  static Backends b;
  return b;
}

constexpr int kEndSignals[] = {SIGHUP, SIGINT, SIGTERM};
volatile sig_atomic_t g_end_signals_noted = 0;
// Written by the signal handler, hence the type; 0 means none is pending. A second signal before
// the next look replaces the first.
volatile sig_atomic_t g_end_signal = 0;

// Only notes the signal: what it ends runs at the next wait for input.
void note_end_signal(int sig) { g_end_signal = sig; }

// No screen can be had: the program ends as when its input runs out, with
// its own clean-up first (an import must not leave half its files behind).
[[noreturn]] void fail_start(const std::string& message) {
  Backends& b = backends();
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  if (b.handler && !b.exiting) {
    b.exiting = true;  // a clean-up that touches the screen must not come back here
    // Calls a copy, so the function stays alive even if it replaces the stored handler through
    // set_input_exhausted.
    auto handler = b.handler;
    handler();
  }
  std::exit(b.exit_code);
}

// Does nothing unless TESS_SCREEN_PNG names a file. A failure is only reported, so the exit code
// stays as it was.
void write_exit_picture() {
  auto path = dos::get_env("TESS_SCREEN_PNG");
  if (!path || path->empty()) return;
  std::string error;
  if (!write_png(*path, &error)) std::fprintf(stderr, "%s\n", error.c_str());
}

// Registered once the first backend starts, so only for programs that
// used the screen.
void at_exit() {
  if (!backends().exiting) {
    detail::take_last_pictures();
    write_exit_picture();
  }
  stop();
}

void register_at_exit() {
  Backends& b = backends();
  if (b.at_exit_registered) return;
  b.at_exit_registered = true;
  std::atexit(at_exit);
}

// The first rule that applies decides: TESS_SCREEN, then TESS_KEYS (a script means headless), then
// whether stdin and stdout are both a terminal with a usable TERM. Any other value of TESS_SCREEN
// falls through to the later rules.
bool wants_terminal() {
  auto setting = dos::get_env("TESS_SCREEN");
  if (setting && *setting == "terminal") return true;
  if (setting && *setting == "headless") return false;
  if (dos::get_env("TESS_KEYS")) return false;
  auto term = dos::get_env("TERM");
  return isatty(0) && isatty(1) && term && !term->empty() && *term != "dumb";
}

}  // namespace

namespace detail {

bool end_signals_noted_for_input() { return g_end_signals_noted != 0; }

void end_if_signalled() {
  const int sig = g_end_signal;
  if (sig == 0 || backends().exiting) return;
  // Cleared first, so that a handler which itself waits for input isn't ended again by the same
  // signal.
  g_end_signal = 0;
  const std::string what = "ended by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
  input_exhausted(what.c_str());
}

namespace {
std::optional<Adapter> g_adapter;
}  // namespace

void forget_adapter() { g_adapter.reset(); }

// TESS_VIDEO is read at the first call and the result kept until forget_adapter. An unset or
// unknown value gives the VGA in 80-column colour text; "graphics" changes only the start mode.
const Adapter& adapter() {
  if (!g_adapter)
    g_adapter = [] {
      Adapter r;
      auto setting = dos::get_env("TESS_VIDEO");
      if (setting && *setting == "mono") {
        r.adapter = gfx::kAdapterMda;
        r.monitor = gfx::kMonitorMono;
        r.start_mode = video::kModeMonoText;
      } else {
        r.adapter = gfx::kAdapterVga;
        r.monitor = gfx::kMonitorAnalogColour;
        r.start_mode = setting && *setting == "graphics" ? video::kModeEga16 : video::kModeColourText80;
      }
      return r;
    }();
  return *g_adapter;
}

// Starts a backend on first use, then redraws the terminal at most once every 30 ms: after a
// redraw at 0 ms, touches at 10 and 29 ms draw nothing and one at 30 ms does. What a skipped touch
// leaves undrawn waits for a later touch or refresh.
void touch() {
  Backends& b = backends();
  if (b.starting) return;
  if (b.current == Backend::None) start();
  if (b.current != Backend::Terminal) return;
  auto now = std::chrono::steady_clock::now();
  if (now - b.last_refresh >= std::chrono::milliseconds(30)) {
    b.last_refresh = now;
    terminal_refresh(false);
  }
}

}  // namespace detail

void start() {
  Backends& b = backends();
  if (b.current != Backend::None || b.starting) return;
  b.starting = true;
  bool terminal = wants_terminal();
  auto keys = dos::get_env("TESS_KEYS");
  if (terminal) {
    std::string error;
    detail::reset_input(false);
    if (!detail::terminal_start(&error)) {
      b.starting = false;
      fail_start(error);
    }
    b.current = Backend::Terminal;
  } else {
    detail::reset_input(false);
    // Set before the script loads, so a clean-up run by fail_start finds a backend in place if it
    // touches the screen.
    b.current = Backend::Headless;
    if (keys) {
      std::string error;
      if (!load_key_script_file(*keys, &error)) {
        b.starting = false;
        fail_start(error);
      }
    }
  }
  // Reached only when the start succeeded; a failed first start exits without at_exit.
  register_at_exit();
  b.starting = false;
}

void start_headless(std::string_view key_script) {
  stop();
  Backends& b = backends();
  detail::reset_input(false);
  b.current = Backend::Headless;
  if (!key_script.empty()) {
    std::string error;
    if (!set_key_script(key_script, &error)) fail_start("key script: " + error);
  }
  register_at_exit();
}

// Unlike start, reports failure to the caller. No backend is current then, so the next touch picks
// one from the environment.
bool start_terminal(std::string* error) {
  stop();
  Backends& b = backends();
  detail::reset_input(false);
  b.starting = true;
  bool ok = detail::terminal_start(error);
  b.starting = false;
  if (!ok) return false;
  b.current = Backend::Terminal;
  register_at_exit();
  return true;
}

// May be called repeatedly. The exit handler and settings stay, and a later touch starts a backend
// again.
void stop() {
  Backends& b = backends();
  if (b.current == Backend::Terminal) detail::terminal_stop();
  b.current = Backend::None;
}

Backend backend() { return backends().current; }

void reset_screen_state() {
  stop();
  set_input_exhausted(1, {});
  // The video state first: reaching it reads the adapter.
  detail::reset_video();
  detail::reset_graphics();
  detail::forget_adapter();
}

void set_input_exhausted(int exit_code, std::function<void()> handler) {
  backends().exit_code = exit_code;
  backends().handler = std::move(handler);
}

void end_at_input_on_signals() {
  if (g_end_signals_noted) return;
  struct sigaction sa {};
  sa.sa_handler = note_end_signal;
  sigemptyset(&sa.sa_mask);
  // Calls in progress go on; the waits for input look at the note often.
  sa.sa_flags = SA_RESTART;
  for (int sig : kEndSignals) sigaction(sig, &sa, nullptr);
  g_end_signals_noted = 1;
}

// Order matters: the terminal is given up before the message is printed, and the handler runs
// before the last pictures, so they show what it drew. Setting exiting then keeps at_exit from
// taking them twice.
void input_exhausted(const char* what) {
  Backends& b = backends();
  bool was_terminal = b.current == Backend::Terminal;
  if (was_terminal) stop();
  std::fprintf(stderr, "%s: %s; ending with exit code %d\n", program_invocation_short_name, what,
               b.exit_code);
  std::fflush(stderr);
  if (b.handler) {
    auto handler = b.handler;
    handler();
  }
  b.exiting = true;
  detail::take_last_pictures();
  write_exit_picture();
  std::exit(b.exit_code);
}

void refresh() {
  detail::touch();
  // Forced, because touch may have skipped its redraw under the 30 ms limit.
  if (backends().current == Backend::Terminal) detail::terminal_refresh(true);
}

void cells_written() { detail::touch(); }

std::string screen_text() {
  detail::ShownCell cells[video::kCells];
  detail::shown_cells(cells);
  std::string out;
  for (int r = 0; r < video::kRows; ++r) {
    for (int c = 0; c < video::kColumns; ++c)
      cp437::append_utf8(&out, detail::shown_char(cells[r * video::kColumns + c]));
    out += '\n';
  }
  return out;
}

bool write_png(const std::string& path, std::string* error) {
  std::vector<std::uint32_t> rgb(gfx::kWidth * gfx::kHeight);
  detail::shown_pixels(rgb.data());
  std::vector<std::uint8_t> bytes(rgb.size() * 3);
  // Splits 0xRRGGBB into the byte order of PNG_FORMAT_RGB: 0xAA5500 becomes AA, 55, 00.
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    bytes[i * 3] = static_cast<std::uint8_t>(rgb[i] >> 16);
    bytes[i * 3 + 1] = static_cast<std::uint8_t>(rgb[i] >> 8);
    bytes[i * 3 + 2] = static_cast<std::uint8_t>(rgb[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = gfx::kWidth;
  image.height = gfx::kHeight;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // First pass only measures. This is a libpng macro, so image and size go in without an address
  // sign; the 0 row stride means tightly packed rows.
  if (!png_image_write_get_memory_size(image, size, 0, bytes.data(), 0, nullptr)) {
    *error = "cannot make the picture " + path + ": " + image.message;
    return false;
  }
  std::string png(size, '\0');
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, bytes.data(), 0, nullptr)) {
    *error = "cannot make the picture " + path + ": " + image.message;
    return false;
  }
  // The second pass sets size to the bytes really written.
  png.resize(size);
  if (dos::write_file(path, png) != dos::kOk) {
    *error = "cannot write the picture " + path;
    return false;
  }
  return true;
}

}  // namespace screen
