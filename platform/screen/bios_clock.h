// The BIOS time-of-day counter (interrupt 1Ah, function 0): ticks since
// midnight at 1,193,180 / 65,536 (about 18.2) a second, 1800B0h ticks a day,
// and the flag that midnight has passed, which the read that sees it takes
// (clears). The counter runs from a monotonic source, starting at the time
// of day when the program first reads it; a virtual clock replaces it for
// tests and repeatable runs.
#pragma once

#include <cstdint>

namespace bios {

constexpr std::int32_t kTicksPerDay = 0x1800B0;  // 1,573,040

struct TickCount {
  std::int32_t ticks = 0;  // 0 .. kTicksPerDay - 1
  bool midnight = false;   // midnight passed since the last read
};

// Interrupt 1Ah, AH = 0: reads the counter and takes the midnight flag.
// Several midnights between two reads still give one flag, as the BIOS does.
TickCount read_ticks();

// Virtual clock: the counter stands at `start` (0 .. kTicksPerDay - 1) and
// moves only by advance_clock and by `step_per_read` ticks after every
// read_ticks (0: it moves only when told). The setting TESS_CLOCK=virtual
// starts one at 0 with a step of 1.
void use_virtual_clock(std::int32_t start, std::int32_t step_per_read);
// Moves the virtual clock on by n ticks (midnight sets the flag).
void advance_clock(std::int32_t n);
// Back to the monotonic source.
void use_real_clock();
bool clock_is_virtual();

// Ticks of the real counter for a time of day and an elapsed time; exposed
// for tests of the tick rate.
std::int64_t ticks_for_nanoseconds(std::int64_t ns);

}  // namespace bios
