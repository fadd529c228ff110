/*
 * Checks the parser that turns a key script into a list of input events. A script mixes key names,
 * quoted text, bare words, CODE numbers, mouse commands and PNG requests. A word that is no key
 * name or command is typed letter by letter, so a misspelt key name is no error. A real mistake
 * makes the parser return false with a message that starts with the line number.
 */
#include "platform/screen/key_script.h"

#include <gtest/gtest.h>

namespace {

using screen::InputEvent;
using screen::parse_key_script;

// Parses a script and reduces it to its key codes. Other events become their negated kind, so one
// slipping in among the keys shows up as a mismatch. A parse error is reported with its message,
// but the helper still returns what it has.
std::vector<int> codes_of(const std::string& script) {
  std::vector<InputEvent> ev;
  std::string error;
  EXPECT_TRUE(parse_key_script(script, &ev, &error)) << error;
  std::vector<int> codes;
  for (const InputEvent& e : ev) codes.push_back(e.kind == InputEvent::Key ? e.code : -e.kind);
  return codes;
}

// Keys without a character are 256 plus their scan code: UP is 256 + 72 = 328. Names are matched
// by exact case, and CTRL-ENTER and CTRL-J share code 10.
TEST(KeyScript, KeyNames) {
  struct Case {
    const char* name;
    int code;
  } cases[] = {
      {"ENTER", 13}, {"CTRL-ENTER", 10}, {"ESC", 27},    {"TAB", 9},     {"SHIFT-TAB", 271}, {"BACKSPACE", 8},
      {"SPACE", 32}, {"UP", 328},        {"DOWN", 336},  {"LEFT", 331},  {"RIGHT", 333},     {"HOME", 327},
      {"END", 335},  {"PGUP", 329},      {"PGDN", 337},  {"INS", 338},   {"DEL", 339},       {"F1", 315},
      {"F10", 324},  {"ALT-T", 276},     {"ALT-A", 286}, {"ALT-0", 385}, {"CTRL-A", 1},      {"CTRL-J", 10},
  };
  for (const auto& c : cases) EXPECT_EQ(screen::key_code_for_name(c.name), c.code) << c.name;
  EXPECT_EQ(screen::key_code_for_name("F11"), -1);
  EXPECT_EQ(screen::key_code_for_name("ALT-t"), -1);
  EXPECT_EQ(screen::key_code_for_name("enter"), -1);
}

TEST(KeyScript, TextWordsCommentsAndCodes) {
  // The space inside the quotes is a key, while those between words only separate. The comment
  // ends at the line break, so xY is typed.
  EXPECT_EQ(codes_of("\"ab c\" ENTER # a comment ENTER\nxY"),
            (std::vector<int>{'a', 'b', ' ', 'c', 13, 'x', 'Y'}));
  EXPECT_EQ(codes_of("\"say \\\"hi\\\"\""), (std::vector<int>{'s', 'a', 'y', ' ', '"', 'h', 'i', '"'}));
  EXPECT_EQ(codes_of("CODE 10 CODE 328 Enter"), (std::vector<int>{10, 328, 'E', 'n', 't', 'e', 'r'}));
  EXPECT_EQ(codes_of("\"\xC3\xA9\""), (std::vector<int>{0x82}));  // UTF-8 into code page 437
  EXPECT_EQ(codes_of("OK"), (std::vector<int>{'O', 'K'}));        // not a key name: its letters
}

TEST(KeyScript, MouseAndPictures) {
  std::vector<InputEvent> ev;
  std::string error;
  // CLICK becomes a press and a release, so these five commands give six events. RELEASE takes no
  // cell.
  ASSERT_TRUE(parse_key_script("CLICK 3 4 PRESS 1 2 MOVE 5 2 RELEASE PNG out.png", &ev, &error)) << error;
  // Must stop the test on a mismatch, since the lines below index the list.
  ASSERT_EQ(ev.size(), 6u);
  EXPECT_EQ(ev[0].kind, InputEvent::Press);
  EXPECT_EQ(ev[0].column, 3);
  EXPECT_EQ(ev[0].row, 4);
  EXPECT_EQ(ev[1].kind, InputEvent::Release);
  EXPECT_EQ(ev[2].kind, InputEvent::Press);
  EXPECT_EQ(ev[3].kind, InputEvent::Move);
  EXPECT_EQ(ev[3].column, 5);
  EXPECT_EQ(ev[4].kind, InputEvent::Release);
  EXPECT_EQ(ev[5].kind, InputEvent::Png);
  EXPECT_EQ(ev[5].path, "out.png");
}

TEST(KeyScript, MistakesNameTheirLine) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"ENTER\nCLICK 3", "line 2: CLICK needs a column and a row"},
      {"\n\n\"open", "line 3: text without its closing '\"'"},
      {"PNG", "line 1: PNG needs a file name"},
      {"CODE 0", "line 1: CODE needs a key code from 1 to 511"},
      {"\"\xE2\x82\xAC\"", "line 1: text with a character outside code page 437"},
      {"MOVE x 2", "line 1: MOVE needs a column and a row"},
      // Cells beyond any screen would overflow the mouse's pixel arithmetic.
      {"CLICK 300000000 1", "line 1: CLICK needs a column and a row"},
      {"PRESS 1 999999999", "line 1: PRESS needs a column and a row"},
      {"MOVE 1000 0", "line 1: MOVE needs a column and a row"},
  };
  for (const auto& c : cases) {
    std::vector<InputEvent> ev;
    std::string error;
    EXPECT_FALSE(parse_key_script(c.script, &ev, &error)) << c.script;
    EXPECT_EQ(error, c.message);
  }
}

// The other side of the limit: 999 is accepted where 1000 is refused above.
TEST(KeyScript, TheLargestCellIsTaken) {
  std::vector<InputEvent> ev;
  std::string error;
  ASSERT_TRUE(parse_key_script("CLICK 999 999", &ev, &error)) << error;
  EXPECT_EQ(ev[0].column, 999);
  EXPECT_EQ(ev[0].row, 999);
}

}  // namespace
