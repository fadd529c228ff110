/*
 * Turns script text into input events in two passes. split_words first cuts the text into words,
 * dropping white space and comments and keeping each word's line for messages. parse_key_script
 * then walks the words: a quoted one in command position is typed as text, commands take their
 * arguments from the words after them, and what is neither a command nor a key name is typed
 * character by character through add_text. Events are appended as they are found, so after a
 * failure the output still holds those of the earlier words.
 */
#include "platform/screen/key_script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/ascii.h"
#include "platform/screen/cp437.h"
#include "platform/screen/keyboard.h"

namespace screen {
namespace {

struct Named {
  const char* name;
  int code;
};

// Added to a scan code to mark an extended key: UP is 256 + 72 = 328.
constexpr int kExt = 256;
// The largest column or row a mouse word takes: far beyond any screen, and
// small enough that the driver's pixel arithmetic cannot overflow.
constexpr int kMaxCell = 999;

constexpr Named kNames[] = {
    {"ENTER", 13},
    {"ESC", 27},
    {"TAB", 9},
    {"SHIFT-TAB", kExt + kbd::kScanShiftTab},
    {"BACKSPACE", 8},
    {"SPACE", 32},
    {"CTRL-ENTER", 10},
    {"CTRL-J", 10},
    {"UP", kExt + kbd::kScanUp},
    {"DOWN", kExt + kbd::kScanDown},
    {"LEFT", kExt + kbd::kScanLeft},
    {"RIGHT", kExt + kbd::kScanRight},
    {"HOME", kExt + kbd::kScanHome},
    {"END", kExt + kbd::kScanEnd},
    {"PGUP", kExt + kbd::kScanPgUp},
    {"PGDN", kExt + kbd::kScanPgDn},
    {"INS", kExt + kbd::kScanIns},
    {"DEL", kExt + kbd::kScanDel},
};

// Also true for words without letters, such as 123; these match no key name and end up typed as
// text.
bool upper_word(std::string_view w) {
  for (char c : w) {
    if (dos::ascii_is_lower(c)) return false;
  }
  return true;
}

// Decodes UTF-8 text into key events of its code page 437 characters;
// characters that the code page lacks are refused.
bool add_text(std::string_view text, std::vector<InputEvent>* out) {
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i++]);
    char32_t u = b;
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 following bytes. C3
    // A9 gives 3, then 3 << 6 | 29h = E9h.
    if (more) u = b & (0x3F >> more);
    for (; more > 0; --more) {
      if (i >= text.size()) return false;
      u = u << 6 | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    int code = cp437::from_unicode(u);
    // Refuses U+0000 along with missing characters, since a read of 0 announces an extended key.
    if (code <= 0) return false;
    InputEvent e;
    e.kind = InputEvent::Key;
    e.code = code;
    out->push_back(e);
  }
  return true;
}

bool to_int(std::string_view w, int* v) {
  // Nine digits cannot overflow an int. A sign is not a digit, so negative numbers are refused
  // too.
  if (w.empty() || w.size() > 9) return false;
  int n = 0;
  for (char c : w) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    n = n * 10 + (c - '0');
  }
  *v = n;
  return true;
}

// The quoted mark lets "ENTER" in quotes be typed as five letters while the bare word presses the
// key.
struct Word {
  std::string text;
  bool quoted = false;
  int line = 0;
};

bool split_words(std::string_view s, std::vector<Word>* words, std::string* error) {
  int line = 1;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // Seen only where a word would start, so a # inside a word, as in a#b, is kept.
    if (c == '#') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    Word w;
    w.line = line;
    if (c == '"') {
      w.quoted = true;
      ++i;
      bool closed = false;
      while (i < s.size()) {
        char d = s[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\n') break;
        // A backslash takes the next character as it stands: \" gives a quote and \n the letter n,
        // not a line break.
        if (d == '\\' && i < s.size()) d = s[i++];
        w.text.push_back(d);
      }
      if (!closed) {
        *error = "line " + std::to_string(line) + ": text without its closing '\"'";
        return false;
      }
    } else {
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) w.text.push_back(s[i++]);
    }
    words->push_back(std::move(w));
  }
  return true;
}

}  // namespace

int key_code_for_name(std::string_view name) {
  for (const Named& n : kNames) {
    if (name == n.name) return n.code;
  }
  if (name.size() >= 2 && name[0] == 'F') {
    int f = 0;
    // F10 gives 256 + 59 + 9 = 324.
    if (to_int(name.substr(1), &f) && f >= 1 && f <= 10) return kExt + kbd::kScanF1 + f - 1;
  }
  if (name.size() == 5 && name.substr(0, 4) == "ALT-") {
    int scan = kbd::alt_scan_code(name[4]);
    // alt_scan_code takes either case, so the lower-case test is what limits the names to
    // capitals.
    if (scan && !dos::ascii_is_lower(name[4])) return kExt + scan;
  }
  if (name.size() == 6 && name.substr(0, 5) == "CTRL-" && dos::ascii_is_upper(name[5])) {
    // Control codes count from A = 1, so CTRL-C gives 3.
    return name[5] - 'A' + 1;
  }
  return -1;
}

bool parse_key_script(std::string_view text, std::vector<InputEvent>* out, std::string* error) {
  std::vector<Word> words;
  if (!split_words(text, &words, error)) return false;
  auto fail = [&](const Word& w, const std::string& why) {
    *error = "line " + std::to_string(w.line) + ": " + why;
    return false;
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Word& w = words[i];
    if (w.quoted) {
      if (!add_text(w.text, out)) return fail(w, "text with a character outside code page 437");
      continue;
    }
    InputEvent e;
    if (w.text == "CLICK" || w.text == "PRESS" || w.text == "MOVE") {
      int c = 0, r = 0;
      // The bounds test must come first, as it guards both word lookups after it.
      if (i + 2 >= words.size() || !to_int(words[i + 1].text, &c) || !to_int(words[i + 2].text, &r) ||
          c > kMaxCell || r > kMaxCell) {
        return fail(w, w.text + " needs a column and a row");
      }
      // Steps over the two numbers; w still refers to the command word, which the tests below
      // read.
      i += 2;
      e.column = c;
      e.row = r;
      e.kind = w.text == "MOVE" ? InputEvent::Move : InputEvent::Press;
      out->push_back(e);
      if (w.text == "CLICK") {
        InputEvent up;
        up.kind = InputEvent::Release;
        out->push_back(up);
      }
      continue;
    }
    if (w.text == "RELEASE") {
      e.kind = InputEvent::Release;
      out->push_back(e);
      continue;
    }
    if (w.text == "PNG") {
      if (i + 1 >= words.size()) return fail(w, "PNG needs a file name");
      e.kind = InputEvent::Png;
      // Takes the next word quoted or not; a name with spaces needs the quotes.
      e.path = words[++i].text;
      out->push_back(e);
      continue;
    }
    if (w.text == "CODE") {
      int code = 0;
      if (i + 1 >= words.size() || !to_int(words[i + 1].text, &code) || code < 1 || code > 511) {
        return fail(w, "CODE needs a key code from 1 to 511");
      }
      ++i;
      e.code = code;
      out->push_back(e);
      continue;
    }
    // Case decides: ENTER is the key, Enter is five typed letters. White space between words is
    // not typed, so a space needs SPACE or a quoted text.
    int code = upper_word(w.text) ? key_code_for_name(w.text) : -1;
    if (code > 0) {
      e.code = code;
      out->push_back(e);
      continue;
    }
    if (!add_text(w.text, out)) return fail(w, "word with a character outside code page 437");
  }
  return true;
}

}  // namespace screen
