#include "platform/screen/bios_clock.h"

#include <chrono>

#include "platform/dos/dos_clock.h"
#include "platform/screen/screen_internal.h"

namespace bios {
namespace {

struct Clock {
  bool ready = false;
  bool is_virtual = false;
  // Virtual clock: ticks since the start of its first day.
  std::int64_t virtual_ticks = 0;
  std::int32_t step = 0;
  // Real clock: the tick of the day at the first read, and when that was.
  std::int64_t start_ticks = 0;
  std::chrono::steady_clock::time_point start_time;
  std::int64_t last_day = 0;  // day number of the last read
  bool flag = false;          // a midnight not yet taken by a read
};

// The real counter starts at the time of day (TESS_FAKE_NOW fixes it) and
// runs on from a monotonic source.
void start_real(Clock& c) {
  dos::DateTime t = dos::now();
  std::int64_t ns = ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000000000LL + t.hundredths * 10000000LL;
  c.is_virtual = false;
  c.start_ticks = ticks_for_nanoseconds(ns);
  c.start_time = std::chrono::steady_clock::now();
  c.last_day = 0;
  c.flag = false;
}

Clock& clock() {
  static Clock c;
  if (!c.ready) {
    c.ready = true;
    auto setting = dos::get_env("TESS_CLOCK");
    if (setting && *setting == "virtual") {
      c.is_virtual = true;
      c.step = 1;
    } else {
      start_real(c);
    }
  }
  return c;
}

std::int64_t total_ticks(const Clock& c) {
  if (c.is_virtual) return c.virtual_ticks;
  auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - c.start_time);
  return c.start_ticks + ticks_for_nanoseconds(ns.count());
}

// Notes midnights passed since the last look.
void see_days(Clock& c, std::int64_t total) {
  std::int64_t day = total / kTicksPerDay;
  if (day > c.last_day) c.flag = true;
  c.last_day = day;
}

}  // namespace

std::int64_t ticks_for_nanoseconds(std::int64_t ns) {
  // The timer runs at 1,193,180 Hz and the BIOS counts every 65,536th pulse.
  return static_cast<std::int64_t>(static_cast<__int128>(ns) * 1193180 /
                                   (static_cast<__int128>(65536) * 1000000000));
}

TickCount read_ticks() {
  Clock& c = clock();
  std::int64_t total = total_ticks(c);
  see_days(c, total);
  TickCount t;
  t.ticks = static_cast<std::int32_t>(total % kTicksPerDay);
  t.midnight = c.flag;
  c.flag = false;
  if (c.is_virtual && c.step > 0) {
    c.virtual_ticks += c.step;
    see_days(c, c.virtual_ticks);
  }
  screen::detail::note_clock_read();
  screen::detail::touch();
  return t;
}

void use_virtual_clock(std::int32_t start, std::int32_t step_per_read) {
  Clock& c = clock();
  c.is_virtual = true;
  c.virtual_ticks = start < 0 ? 0 : start % kTicksPerDay;
  c.step = step_per_read < 0 ? 0 : step_per_read;
  c.last_day = 0;
  c.flag = false;
}

void advance_clock(std::int32_t n) {
  Clock& c = clock();
  if (!c.is_virtual || n <= 0) return;
  c.virtual_ticks += n;
  see_days(c, c.virtual_ticks);
}

void use_real_clock() { start_real(clock()); }

bool clock_is_virtual() { return clock().is_virtual; }

}  // namespace bios
