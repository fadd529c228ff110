// Key scripts of headless runs: parsed into input events. A script either
// parses, giving events of the kinds and ranges the screen takes, or is
// refused with a message.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/screen/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<screen::InputEvent> events;
  std::string error;
  if (!screen::parse_key_script(text, &events, &error)) {
    if (error.empty()) fuzz::fail("key_script", "refused without a message");
    return 0;
  }
  for (const screen::InputEvent& e : events) {
    if (e.kind == screen::InputEvent::Key && (e.code <= 0 || e.code > 511))
      fuzz::fail("key_script", "key code " + std::to_string(e.code) + " out of range");
    if ((e.kind == screen::InputEvent::Press || e.kind == screen::InputEvent::Move) &&
        (e.column < 0 || e.column > 999 || e.row < 0 || e.row > 999))
      fuzz::fail("key_script",
                 "cell " + std::to_string(e.column) + " " + std::to_string(e.row) + " out of range");
  }
  // Every word of the script names itself as a key or not, without
  // reading outside it.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(" \t\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) screen::key_code_for_name(text.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}
