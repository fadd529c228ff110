// Terminal key sequences: the bytes a terminal sends, decoded as the
// terminal backend does (key by key until the bytes are used up, with and
// without more bytes to come). Every decode must take at least one byte and
// no more than it was given, or the backend would loop or read past them.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/screen/terminal_keys.h"

namespace {

void fail(const char* what) { fuzz::fail("terminal_keys", what); }

void decode_all(std::string_view bytes, bool more_may_follow) {
  while (!bytes.empty()) {
    const screen::TerminalInput in = screen::decode_terminal_input(bytes, more_may_follow);
    if (in.kind == screen::TerminalInput::NeedMore) {
      if (!more_may_follow) fail("an incomplete sequence although no more bytes come");
      return;
    }
    if (in.used == 0 || in.used > bytes.size()) fail("a decode that used no byte or more than it had");
    if (in.kind == screen::TerminalInput::Key && (in.code <= 0 || in.code > 511))
      fail("a key code out of range");
    bytes.remove_prefix(in.used);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  decode_all(bytes, false);
  decode_all(bytes, true);
  return 0;
}
