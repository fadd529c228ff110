/*
 * Feeds raw terminal bytes to decode_terminal_input and checks what comes back: a key code, a
 * mouse event, bytes to ignore or a call for more input. The second argument says whether more
 * bytes may still follow, which decides how an unfinished sequence is treated. The used count
 * matters as much as the kind, since a caller drops that many bytes before decoding the rest. The
 * last test runs such a loop over several keys.
 */
#include "platform/screen/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using screen::decode_terminal_input;
using screen::InputEvent;
using screen::TerminalInput;

// One row of the key table: a label for failure messages, the bytes sent, and the code expected.
struct KeyCase {
  const char* name;
  std::string bytes;
  int code;
};

TEST(TerminalKeys, SequencesToDosCodes) {
  // Extended keys are 256 plus the PC scan code: Up has scan code 72, giving 328, and Alt-T has
  // 20, giving 276. Characters outside ASCII come out as their code page 437 byte. The Alt-1
  // literal is split in two because a hex escape takes in every hex digit after it, so a 1 written
  // directly behind would become part of the escape.
  const KeyCase cases[] = {
      {"Enter", "\r", 13},
      {"Ctrl-J", "\n", 10},
      {"Ctrl-Enter (modifyOtherKeys)", "\x1b[27;5;13~", 10},
      {"Ctrl-Enter (CSI u)", "\x1b[13;5u", 10},
      {"Enter (CSI u)", "\x1b[13u", 13},
      {"Tab", "\t", 9},
      {"Shift-Tab", "\x1b[Z", 271},
      {"Shift-Tab (CSI u)", "\x1b[9;2u", 271},
      {"Backspace DEL", "\x7f", 8},
      {"Backspace BS", "\b", 8},
      {"Up", "\x1b[A", 328},
      {"Down", "\x1b[B", 336},
      {"Right", "\x1b[C", 333},
      {"Left", "\x1b[D", 331},
      {"Up SS3", "\x1bOA", 328},
      {"Ctrl-Up drops the modifier", "\x1b[1;5A", 328},
      {"Home", "\x1b[H", 327},
      {"Home SS3", "\x1bOH", 327},
      {"Home vt", "\x1b[1~", 327},
      {"Home rxvt", "\x1b[7~", 327},
      {"End", "\x1b[F", 335},
      {"End vt", "\x1b[4~", 335},
      {"End rxvt", "\x1b[8~", 335},
      {"Insert", "\x1b[2~", 338},
      {"Delete", "\x1b[3~", 339},
      {"PgUp", "\x1b[5~", 329},
      {"PgDn", "\x1b[6~", 337},
      {"F1", "\x1bOP", 315},
      {"F4", "\x1bOS", 318},
      {"F1 vt", "\x1b[11~", 315},
      {"F1 linux", "\x1b[[A", 315},
      {"F5", "\x1b[15~", 319},
      {"F6", "\x1b[17~", 320},
      {"F10", "\x1b[21~", 324},
      {"Alt-T", "\x1bt", 276},
      {"Alt-T upper", "\x1bT", 276},
      {"Alt-Q", "\x1bq", 272},
      {"Alt-M", "\x1bm", 306},
      {"Alt-1",
       "\x1b"
       "1",
       376},
      {"Alt-T (CSI u)", "\x1b[116;3u", 276},
      {"Ctrl-A", "\x01", 1},
      {"letter", "a", 'a'},
      {"e acute UTF-8", "\xC3\xA9", 0x82},
      {"pound UTF-8", "\xC2\xA3", 0x9C},
      {"keypad Enter", "\x1bOM", 13},
      {"Esc Esc is Esc first", "\x1b\x1b", 27},
  };
  for (const KeyCase& c : cases) {
    TerminalInput in = decode_terminal_input(c.bytes, true);
    EXPECT_EQ(in.kind, TerminalInput::Key) << c.name;
    EXPECT_EQ(in.code, c.code) << c.name;
    // This row holds two key presses, so the decoded key does not account for the whole string and
    // the length check is left out.
    if (std::string(c.name) != "Esc Esc is Esc first") {
      EXPECT_EQ(in.used, c.bytes.size()) << c.name;
    }
  }
}

// A lone Esc byte may be the Esc key or the start of a sequence. It is held back while more may
// come, and becomes key 27 once the flag is false.
TEST(TerminalKeys, EscAloneWaitsForTheRestThenIsEsc) {
  EXPECT_EQ(decode_terminal_input("\x1b", true).kind, TerminalInput::NeedMore);
  TerminalInput in = decode_terminal_input("\x1b", false);
  EXPECT_EQ(in.kind, TerminalInput::Key);
  EXPECT_EQ(in.code, 27);
  EXPECT_EQ(in.used, 1u);
}

TEST(TerminalKeys, UnfinishedSequencesWait) {
  // Each string is a true prefix: the last two lack two of the three bytes after ESC [ M, and the
  // final byte of a three-byte UTF-8 character.
  for (std::string s : {"\x1b[", "\x1b[1", "\x1b[1;5", "\x1bO", "\x1b[<0;12", "\x1b[M ", "\xE2\x96"}) {
    EXPECT_EQ(decode_terminal_input(s, true).kind, TerminalInput::NeedMore) << s;
  }
}

// Unknown input must be consumed to its exact end, or its tail would show up as typed keys. In the
// first row five of six bytes go and the x stays.
TEST(TerminalKeys, UnknownSequencesAreSwallowedWhole) {
  struct Case {
    std::string bytes;
    std::size_t used;
  } cases[] = {
      {"\x1b[99~x", 5},                                               // unknown function key: the x stays
      {"\x1b[?1;2cA", 7},                                             // device attributes report
      {"\x1b[200~", 6},                                               // bracketed paste start
      {"\x1bOZ", 3},         {"\x1b[1;5Xq", 6}, {"\xE2\x82\xAC", 3},  // euro sign: not in code page 437
      {"\x1b[<64;5;5M", 10},                                          // wheel
      {"\x1b[<1;5;5M", 9},                                            // middle button
  };
  for (const Case& c : cases) {
    TerminalInput in = decode_terminal_input(c.bytes, true);
    EXPECT_EQ(in.kind, TerminalInput::Ignored) << c.bytes;
    EXPECT_EQ(in.used, c.used) << c.bytes;
  }
  // Cut short by time, a started sequence goes as a whole too.
  EXPECT_EQ(decode_terminal_input("\x1b[1;5", false).kind, TerminalInput::Ignored);
  // All five bytes go, so the digits of the cut sequence are not read as typing.
  EXPECT_EQ(decode_terminal_input("\x1b[1;5", false).used, 5u);
}

TEST(TerminalKeys, MouseReports) {
  // SGR reports count cells from 1, so 11;4 becomes column 10, row 3. Button 2 of the report is
  // button 1 here, and 32 added to the button marks movement. The older form after ESC [ M adds 32
  // to each value: an exclamation mark is 33, hence cell 0, and # carries 3, a release.
  struct Case {
    std::string bytes;
    InputEvent::Kind kind;
    int button, column, row;
  } cases[] = {
      {"\x1b[<0;11;4M", InputEvent::Press, 0, 10, 3}, {"\x1b[<0;11;4m", InputEvent::Release, 0, 10, 3},
      {"\x1b[<2;1;1M", InputEvent::Press, 1, 0, 0},   {"\x1b[<32;20;5M", InputEvent::Move, 0, 19, 4},
      {"\x1b[M !!", InputEvent::Press, 0, 0, 0},      {"\x1b[M#!!", InputEvent::Release, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TerminalInput in = decode_terminal_input(c.bytes, true);
    ASSERT_EQ(in.kind, TerminalInput::Mouse) << c.bytes;
    EXPECT_EQ(in.used, c.bytes.size());
    EXPECT_EQ(in.event.kind, c.kind) << c.bytes;
    // The button is not compared for movement; the 0 in that row is a filler.
    if (c.kind != InputEvent::Move) {
      EXPECT_EQ(in.event.button, c.button) << c.bytes;
    }
    EXPECT_EQ(in.event.column, c.column) << c.bytes;
    EXPECT_EQ(in.event.row, c.row) << c.bytes;
  }
}

TEST(TerminalKeys, KeysInARowDecodeOneByOne) {
  std::string s = "a\x1b[Bb";
  std::vector<int> codes;
  // The loop ends only if each call uses at least one byte. The sequence in the middle must stop
  // at its B, leaving the small b as a key of its own.
  while (!s.empty()) {
    TerminalInput in = decode_terminal_input(s, false);
    codes.push_back(in.code);
    s.erase(0, in.used);
  }
  EXPECT_EQ(codes, (std::vector<int>{'a', 336, 'b'}));
}

}  // namespace
