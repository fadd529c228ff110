#include "dialogs/keys.h"

#include "platform/screen/bios_clock.h"
#include "platform/screen/keyboard.h"

namespace dialogs {

int ReadKey() {
  const int c = kbd::read_char();
  if (c == 0) return 256 + kbd::read_char();
  return c;
}

namespace {
// A virtual clock that nobody moves would hold a wait for ever: after this
// many reads without a change the wait counts as run out. The real counter
// changes many times before a loop gets this far.
constexpr long kStalledReads = 1L << 20;
}  // namespace

int WaitTicks(std::int16_t ticks) { return WaitTicksFrom(ticks, bios::read_ticks); }

int WaitTicksFrom(std::int16_t ticks, const std::function<bios::TickCount()>& read_ticks) {
  const bios::TickCount first = read_ticks();
  std::int32_t target = first.ticks + ticks;
  // The last count starts at 0, so a positive target makes at least one pass.
  std::int32_t last = 0;
  std::int32_t previous = first.ticks;
  long unchanged = 0;
  while (target > last) {
    if (kbd::key_waiting()) return 0;
    const bios::TickCount now = read_ticks();
    last = now.ticks;
    // After midnight the counter starts again from 0. The flag tells it,
    // unless another reader took the flag first; then the count going
    // down tells it.
    if (now.midnight || last < previous) target -= bios::kTicksPerDay;
    if (last == previous) {
      if (++unchanged >= kStalledReads && bios::clock_is_virtual()) return -1;
    } else {
      unchanged = 0;
    }
    previous = last;
  }
  return -1;
}

}  // namespace dialogs
