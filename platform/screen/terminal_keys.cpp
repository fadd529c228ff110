#include "platform/screen/terminal_keys.h"

#include <cctype>

#include "platform/dos/ascii.h"
#include "platform/screen/cp437.h"
#include "platform/screen/keyboard.h"

namespace screen {
namespace {

constexpr int kExt = 256;

TerminalInput key(std::size_t used, int code) {
  TerminalInput t;
  t.kind = TerminalInput::Key;
  t.used = used;
  t.code = code;
  return t;
}

TerminalInput ignored(std::size_t used) {
  TerminalInput t;
  t.kind = TerminalInput::Ignored;
  t.used = used;
  return t;
}

TerminalInput need_more() { return TerminalInput{}; }

// The DOS code of a single byte 0-127.
int byte_code(unsigned char b) {
  switch (b) {
    case 0x7F: return 8;         // Backspace on most terminals
    case 0x00: return kExt + 3;  // Ctrl-@ reads as 0, 3 on DOS
    default: return b;
  }
}

// Function keys of "CSI n ~".
int tilde_key(int n) {
  switch (n) {
    case 1:
    case 7: return kExt + kbd::kScanHome;
    case 2: return kExt + kbd::kScanIns;
    case 3: return kExt + kbd::kScanDel;
    case 4:
    case 8: return kExt + kbd::kScanEnd;
    case 5: return kExt + kbd::kScanPgUp;
    case 6: return kExt + kbd::kScanPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return kExt + kbd::kScanF1 + n - 11;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return kExt + kbd::kScanF1 + 5 + n - 17;
    default: return 0;
  }
}

// Keys of a final letter (CSI or SS3).
int letter_key(char f) {
  switch (f) {
    case 'A': return kExt + kbd::kScanUp;
    case 'B': return kExt + kbd::kScanDown;
    case 'C': return kExt + kbd::kScanRight;
    case 'D': return kExt + kbd::kScanLeft;
    case 'H': return kExt + kbd::kScanHome;
    case 'F': return kExt + kbd::kScanEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return kExt + kbd::kScanF1 + (f - 'P');
    default: return 0;
  }
}

// A key reported with its modifiers as a code point (CSI 27;mod;code~ and
// CSI code;mod u): Ctrl-Enter is 10 as on DOS, Shift-Tab 0, 15.
int modified_key(int code, int mod) {
  int m = mod > 0 ? mod - 1 : 0;  // bit 0 shift, bit 1 alt, bit 2 ctrl
  if (code == 13) return (m & 4) ? 10 : 13;
  if (code == 9) return (m & 1) ? kExt + kbd::kScanShiftTab : 9;
  if (code == 27) return 27;
  if (code == 127 || code == 8) return 8;
  if (m & 2) {
    int scan = code < 128 ? kbd::alt_scan_code(static_cast<char>(code)) : 0;
    return scan ? kExt + scan : 0;
  }
  if ((m & 4) && dos::ascii_is_letter(code)) return dos::ascii_upper(code) - 'A' + 1;
  int c = cp437::from_unicode(static_cast<char32_t>(code));
  return c > 0 ? c : 0;
}

TerminalInput mouse_event(std::size_t used, int b, int col, int row, bool release) {
  if (b & 64) return ignored(used);  // wheel
  TerminalInput t;
  t.kind = TerminalInput::Mouse;
  t.used = used;
  t.event.column = col;
  t.event.row = row;
  int button = b & 3;
  if (b & 32) {
    t.event.kind = InputEvent::Move;
  } else if (release || button == 3) {
    t.event.kind = InputEvent::Release;
    t.event.button = button == 2 ? 1 : 0;
  } else {
    if (button == 1) return ignored(used);  // middle button: the driver has two
    t.event.kind = InputEvent::Press;
    t.event.button = button == 2 ? 1 : 0;
  }
  return t;
}

// ESC [ ...: parameters 0x30-0x3F, intermediates 0x20-0x2F, a final byte
// 0x40-0x7E. Anything not known is swallowed up to its final byte.
TerminalInput decode_csi(std::string_view s, bool more) {
  std::size_t i = 2;
  if (s.size() >= 3 && s[2] == 'M') {  // X10 mouse report: three raw bytes
    if (s.size() < 6) return more ? need_more() : ignored(s.size());
    int b = static_cast<unsigned char>(s[3]) - 32;
    int col = static_cast<unsigned char>(s[4]) - 33;
    int row = static_cast<unsigned char>(s[5]) - 33;
    return mouse_event(6, b, col, row, false);
  }
  if (s.size() >= 3 && s[2] == '[') {  // Linux console F1-F5: ESC [ [ A-E
    if (s.size() < 4) return more ? need_more() : ignored(3);
    char f = s[3];
    if (f >= 'A' && f <= 'E') return key(4, kExt + kbd::kScanF1 + (f - 'A'));
    return ignored(4);
  }
  char private_mark = 0;
  if (i < s.size() && (s[i] == '<' || s[i] == '?' || s[i] == '>' || s[i] == '=')) private_mark = s[i++];
  int params[8] = {0};
  int count = 0;
  bool any = false;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= '0' && c <= '9') {
      if (count < 8 && params[count] < 100000) params[count] = params[count] * 10 + (c - '0');
      any = true;
    } else if (c == ';' || c == ':') {
      ++count;
    } else if (c >= 0x30 && c <= 0x3F) {
      // other parameter bytes: kept out of the numbers
    } else {
      break;
    }
    ++i;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) <= 0x2F)
    ++i;
  if (i >= s.size()) return more ? need_more() : ignored(s.size());
  unsigned char final_byte = static_cast<unsigned char>(s[i]);
  std::size_t used = i + 1;
  if (final_byte < 0x40 || final_byte > 0x7E) return ignored(i);  // broken: drop up to here
  int nparams = any || count ? count + 1 : 0;
  if (private_mark == '<') {
    if ((final_byte == 'M' || final_byte == 'm') && nparams == 3) {
      return mouse_event(used, params[0], params[1] - 1, params[2] - 1, final_byte == 'm');
    }
    return ignored(used);
  }
  if (private_mark) return ignored(used);
  int code = 0;
  if (final_byte == '~') {
    code = nparams >= 3 && params[0] == 27 ? modified_key(params[2], params[1]) : tilde_key(params[0]);
  } else if (final_byte == 'u') {
    code = modified_key(params[0], nparams >= 2 ? params[1] : 1);
  } else if (final_byte == 'Z') {
    code = kExt + kbd::kScanShiftTab;
  } else {
    code = letter_key(static_cast<char>(final_byte));
  }
  return code ? key(used, code) : ignored(used);
}

}  // namespace

TerminalInput decode_terminal_input(std::string_view s, bool more) {
  unsigned char b = static_cast<unsigned char>(s[0]);
  if (b == 0x1B) {
    if (s.size() == 1) return more ? need_more() : key(1, 27);
    char c = s[1];
    if (c == '[') return decode_csi(s, more);
    if (c == 'O') {
      if (s.size() < 3) return more ? need_more() : key(2, kExt + kbd::alt_scan_code('O'));
      if (s[2] == 'M') return key(3, 13);  // keypad Enter
      int k = letter_key(s[2]);
      return k ? key(3, k) : ignored(3);
    }
    if (c == 0x1B) return key(1, 27);
    int scan = kbd::alt_scan_code(c);
    if (scan) return key(2, kExt + scan);
    if (c == '\r') return key(2, 13);
    return ignored(2);
  }
  if (b < 0x80) return key(1, byte_code(b));
  // UTF-8: the character's code page 437 code, when it has one.
  int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (len == 1) return ignored(1);  // a stray continuation byte
  if (s.size() < static_cast<std::size_t>(len)) return more ? need_more() : ignored(s.size());
  char32_t u = b & (0x3F >> (len - 1));
  for (int k = 1; k < len; ++k) {
    unsigned char cb = static_cast<unsigned char>(s[k]);
    if ((cb & 0xC0) != 0x80) return ignored(k);
    u = u << 6 | (cb & 0x3F);
  }
  int code = cp437::from_unicode(u);
  return code > 0 ? key(len, code) : ignored(len);
}

}  // namespace screen
