// The keyboard and mouse services over one ordered queue of input events,
// filled by the terminal (what a person types and clicks) or by the key
// script (headless).

#include <deque>
#include <string>

#include "platform/dos/ascii.h"
#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_file.h"
#include "platform/screen/graphics.h"
#include "platform/screen/key_script.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/mouse.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/screen_internal.h"
#include "platform/screen/video.h"

namespace screen {
namespace {

// Asks of key_waiting in a row, without a clock read or any input between
// them, after which a headless wait is taken to be one that only input
// could end.
constexpr int kIdleLimit = 100000;

struct Input {
  std::deque<InputEvent> queue;
  std::deque<std::uint8_t> key_bytes;  // characters ready for read_char
  bool script_given = false;
  int idle_polls = 0;
  // Mouse.
  bool mouse_ready = false;
  bool mouse_present = false;
  std::uint16_t buttons = 0;
  int column = 0, row = 0;
  bool seen = true;  // the program has seen the present button state
  int presses[2] = {0, 0};
  int press_column[2] = {0, 0}, press_row[2] = {0, 0};
  int show_level = -1;
};

Input& input() {
  static Input in;
  return in;
}

bool is_mouse(const InputEvent& e) {
  return e.kind == InputEvent::Press || e.kind == InputEvent::Move || e.kind == InputEvent::Release;
}

void apply_mouse(const InputEvent& e) {
  Input& in = input();
  if (e.kind != InputEvent::Release) {
    in.column = e.column;
    in.row = e.row;
  }
  int b = e.button == 1 ? 1 : 0;
  std::uint16_t bit = b ? mouse::kRight : mouse::kLeft;
  if (e.kind == InputEvent::Press) {
    if (!(in.buttons & bit)) {
      ++in.presses[b];
      in.press_column[b] = in.column;
      in.press_row[b] = in.row;
    }
    in.buttons |= bit;
  } else if (e.kind == InputEvent::Release) {
    in.buttons &= static_cast<std::uint16_t>(~bit);
  }
  in.seen = false;
  in.idle_polls = 0;
}

bool picture_at_head() {
  const Input& in = input();
  return !in.queue.empty() && in.queue.front().kind == InputEvent::Png;
}

// Pictures the script asks for are taken when the program next waits for a
// key, so they show what it drew before that wait (the next dialog, not the
// end of the one a key closed).
void take_pictures() {
  Input& in = input();
  while (picture_at_head()) {
    std::string path = in.queue.front().path, error;
    in.queue.pop_front();
    if (!write_png(path, &error)) std::fprintf(stderr, "%s\n", error.c_str());
  }
}

// A key poll waits for a key when it comes twice in a row without a clock
// read between: a poll that a clock read follows belongs to a timed wait
// (a button's press animation), which still draws before the next wait.
// The first poll of such a pair leaves the picture, and the keys behind
// it, for the second.
bool picture_waits_for_second_poll() {
  Input& in = input();
  if (!in.key_bytes.empty() || !picture_at_head()) return false;
  if (in.idle_polls == 0) {
    ++in.idle_polls;
    return true;
  }
  take_pictures();
  return false;
}

void push_key(int code) {
  Input& in = input();
  if (code >= 256) {
    in.key_bytes.push_back(0);
    in.key_bytes.push_back(static_cast<std::uint8_t>(code - 256));
  } else {
    in.key_bytes.push_back(static_cast<std::uint8_t>(code));
  }
}

// Moves a key at the head of the queue to the characters ready to read
// (pictures before it are taken first).
bool key_at_head() {
  Input& in = input();
  if (!in.key_bytes.empty()) return true;
  take_pictures();
  if (!in.queue.empty() && in.queue.front().kind == InputEvent::Key) {
    push_key(in.queue.front().code);
    in.queue.pop_front();
    in.idle_polls = 0;
    return true;
  }
  return false;
}

const char* exhausted_reason() {
  if (!input().queue.empty()) return "the program waits for a key, and the key script has only clicks left";
  if (input().script_given) return "the key script ran out while the program waits for input";
  return "no terminal and no key script (TESS_KEYS) to read input from";
}

bool mouse_present() {
  Input& in = input();
  if (!in.mouse_ready) {
    detail::touch();
    in.mouse_ready = true;
    auto setting = dos::get_env("TESS_MOUSE");
    bool off = setting && *setting == "none";
    if (backend() == Backend::Terminal) {
      auto term = dos::get_env("TERM");
      in.mouse_present = !off && !(term && *term == "linux");
    } else {
      in.mouse_present = !off && in.script_given;
    }
  }
  return in.mouse_present;
}

}  // namespace

namespace detail {

void queue_event(const InputEvent& e) {
  Input& in = input();
  // Pointer moves that the program has not taken yet fold into the last.
  if (e.kind == InputEvent::Move && !in.queue.empty() && in.queue.back().kind == InputEvent::Move) {
    in.queue.back() = e;
    return;
  }
  in.queue.push_back(e);
}

void note_clock_read() { input().idle_polls = 0; }

void take_last_pictures() { take_pictures(); }

void reset_input(bool script_given) {
  Input& in = input();
  in = Input{};
  in.script_given = script_given;
}

}  // namespace detail

bool set_key_script(std::string_view text, std::string* error) {
  std::vector<InputEvent> events;
  if (!parse_key_script(text, &events, error)) return false;
  Input& in = input();
  in.queue.clear();
  for (const InputEvent& e : events) in.queue.push_back(e);
  in.script_given = true;
  in.mouse_ready = false;
  return true;
}

bool load_key_script_file(const std::string& path, std::string* error) {
  std::string text;
  if (dos::read_file(path, &text) != dos::kOk) {
    *error = "cannot read the key script " + path;
    return false;
  }
  std::string why;
  if (!set_key_script(text, &why)) {
    *error = "key script " + path + ": " + why;
    return false;
  }
  return true;
}

bool key_script_used_up() {
  const Input& in = input();
  return in.script_given && in.queue.empty() && in.key_bytes.empty();
}

}  // namespace screen

namespace kbd {

bool key_waiting() {
  using namespace screen;
  detail::end_if_signalled();
  detail::touch();
  if (picture_waits_for_second_poll()) return false;
  if (backend() == Backend::Terminal) {
    if (!detail::terminal_pump(0)) input_exhausted("the terminal closed");
    if (key_at_head()) return true;
    // Nothing typed: give the processor back for a moment, as the poll
    // loops of the programs would otherwise spin.
    if (!detail::terminal_pump(1)) input_exhausted("the terminal closed");
    return key_at_head();
  }
  if (key_at_head()) return true;
  Input& in = input();
  if (++in.idle_polls > kIdleLimit) input_exhausted(exhausted_reason());
  return false;
}

int read_char() {
  using namespace screen;
  detail::touch();
  Input& in = input();
  for (;;) {
    detail::end_if_signalled();
    if (backend() == Backend::Terminal && !detail::terminal_pump(0)) input_exhausted("the terminal closed");
    if (key_at_head()) {
      int c = in.key_bytes.front();
      in.key_bytes.pop_front();
      return c;
    }
    if (!in.queue.empty() && is_mouse(in.queue.front())) {
      // A click while the program waits for a key: the mouse moves on.
      apply_mouse(in.queue.front());
      in.queue.pop_front();
      continue;
    }
    if (backend() == Backend::Terminal) {
      detail::terminal_refresh(false);
      if (!detail::terminal_pump(30)) input_exhausted("the terminal closed");
      continue;
    }
    input_exhausted(exhausted_reason());
  }
}

int alt_scan_code(char c) {
  static constexpr char kRow1[] = "QWERTYUIOP";  // scan codes 16 ..
  static constexpr char kRow2[] = "ASDFGHJKL";   // 30 ..
  static constexpr char kRow3[] = "ZXCVBNM";     // 44 ..
  c = dos::ascii_upper(c);
  for (int i = 0; kRow1[i]; ++i) {
    if (kRow1[i] == c) return 16 + i;
  }
  for (int i = 0; kRow2[i]; ++i) {
    if (kRow2[i] == c) return 30 + i;
  }
  for (int i = 0; kRow3[i]; ++i) {
    if (kRow3[i] == c) return 44 + i;
  }
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  return 0;
}

}  // namespace kbd

namespace mouse {

using screen::input;

std::uint16_t reset() {
  screen::detail::touch();
  if (!screen::mouse_present()) return 0;
  auto& in = input();
  in.show_level = -1;
  in.presses[0] = in.presses[1] = 0;
  return 0xFFFF;
}

void show() {
  if (screen::mouse_present() && input().show_level < 0) ++input().show_level;
}

void hide() {
  if (screen::mouse_present()) --input().show_level;
}

bool pointer_visible() { return screen::mouse_present() && input().show_level >= 0; }

std::uint16_t buttons() {
  using namespace screen;
  detail::end_if_signalled();
  if (!mouse_present()) return 0;
  detail::touch();
  auto& in = input();
  // With nothing queued, a moment's wait for the terminal keeps a loop that
  // waits for the button's release from spinning.
  if (backend() == Backend::Terminal && !detail::terminal_pump(in.queue.empty() ? 1 : 0)) {
    input_exhausted("the terminal closed");
  }
  // While a button is held the program waits on the mouse (a drag, a
  // press waiting for its release): a picture asked for then shows it.
  if (in.key_bytes.empty() && in.buttons) take_pictures();
  if (in.seen) {
    // The next mouse event; while a button is held, also one behind typed
    // keys, so that a release always ends a wait for it.
    for (auto it = in.queue.begin(); it != in.queue.end(); ++it) {
      if (is_mouse(*it)) {
        apply_mouse(*it);
        in.queue.erase(it);
        break;
      }
      if (in.buttons == 0 || it->kind != InputEvent::Key) break;
    }
    if (in.seen && in.buttons && backend() == Backend::Headless && in.queue.empty()) {
      // The script ended with a button held: let it go, or a wait for its
      // release could never end.
      in.buttons = 0;
      in.seen = false;
    }
  }
  in.seen = true;
  return in.buttons;
}

std::uint16_t held_buttons() {
  screen::detail::end_if_signalled();
  if (!screen::mouse_present() || input().buttons == 0) return 0;
  return buttons();
}

void position(int* x, int* y) {
  auto& in = input();
  bool graphics = video::get_mode() == video::kModeEga16;
  *x = in.column * 8;
  *y = in.row * (graphics ? 14 : 8);
}

int press_count(int button, int* x, int* y) {
  using namespace screen;
  if (!mouse_present() || button < 0 || button > 1) return 0;
  auto& in = input();
  if (backend() == Backend::Terminal) {
    // Presses the person made that the program has not taken yet count too.
    if (!detail::terminal_pump(0)) input_exhausted("the terminal closed");
    for (auto it = in.queue.begin(); it != in.queue.end();) {
      bool mine = (it->kind == InputEvent::Press || it->kind == InputEvent::Release) && it->button == button;
      if (mine && it->kind == InputEvent::Press) {
        ++in.presses[button];
        in.press_column[button] = it->column;
        in.press_row[button] = it->row;
      }
      it = mine ? in.queue.erase(it) : it + 1;
    }
  }
  int n = in.presses[button];
  in.presses[button] = 0;
  bool graphics = video::get_mode() == video::kModeEga16;
  if (x) *x = in.press_column[button] * 8;
  if (y) *y = in.press_row[button] * (graphics ? 14 : 8);
  return n;
}

}  // namespace mouse
