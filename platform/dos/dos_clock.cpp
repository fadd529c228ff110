/*
 * Gives the programs their time of day, packs times into DOS date and time words and wraps the
 * process environment. A fixed time held in this module takes precedence over the host clock: it
 * comes from the environment, looked at once on the first call of now(), or from set_fixed_now().
 * Local time is used throughout, both for now() and for host time stamps.
 */
#include "platform/dos/dos_clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace dos {
namespace {

std::optional<DateTime> g_fixed;
bool g_env_read = false;

// January and February count as months of the year before, so a leap day falls at the end of the
// counted year. For 1 January 1980, y becomes 1979 and 1979 + 494 - 19 + 4 + 0 + 1 = 2459, which
// leaves 2 modulo 7: a Tuesday.
int weekday_of(int y, int m, int d) {
  // Sakamoto's rule; 0 = Sunday
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 1 || m > 12) return 0;  // no month: the table has no entry for it
  if (m < 3) y -= 1;
  return ((y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7 + 7) % 7;
}

void read_env_once() {
  if (g_env_read) return;
  g_env_read = true;
  const char* v = std::getenv("TESS_FAKE_NOW");
  if (!v || !*v) return;
  DateTime t;
  // Three fields are enough: a date alone leaves the time at midnight, the default of DateTime.
  int n = std::sscanf(v, "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second);
  // A date without a real month or day fixes nothing.
  if (n >= 3 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31) {
    t.weekday = weekday_of(t.year, t.month, t.day);
    g_fixed = t;
  }
}

}  // namespace

DateTime now() {
  read_env_once();
  if (g_fixed) return *g_fixed;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  localtime_r(&ts.tv_sec, &tm);
  DateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  // Nanoseconds to hundredths, 0 to 99.
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  t.weekday = tm.tm_wday;
  return t;
}

void set_fixed_now(std::optional<DateTime> when) {
  // Marking the environment as read keeps a later now() from overwriting this choice. It also
  // means that nullopt selects the host clock even when TESS_FAKE_NOW is set.
  g_env_read = true;
  if (when) when->weekday = weekday_of(when->year, when->month, when->day);
  g_fixed = when;
}

// Years before 1980 are stored as 1980, since the year field counts from there. 14 March 1995
// gives 15<<9 | 3<<5 | 14 = 1E6Eh.
std::uint16_t dos_date_word(const DateTime& t) {
  int y = t.year < 1980 ? 0 : t.year - 1980;
  return static_cast<std::uint16_t>((y << 9) | (t.month << 5) | t.day);
}

// Five bits are left for the seconds, so they are halved and odd seconds round down: 13:45:30
// gives 13<<11 | 45<<5 | 15 = 6DAFh.
std::uint16_t dos_time_word(const DateTime& t) {
  return static_cast<std::uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

void host_time_words(std::int64_t seconds, std::uint16_t* date, std::uint16_t* time) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm;
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  // The seven-bit year field holds 0 to 127. Only the year is clamped; month, day and time stay
  // those of the stamp.
  if (year < 1980) year = 1980;
  if (year > 2107) year = 2107;
  *date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  *time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

// Tells an unset variable (nullopt) from one set to an empty text. The name is copied because a
// string_view need not end in NUL, which getenv requires.
std::optional<std::string> get_env(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

void set_env(std::string_view name, std::string_view value) {
  ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

}  // namespace dos
