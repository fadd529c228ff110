// DOS date and time of day, and the environment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

struct DateTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int weekday = 2;  // 0 = Sunday
};

// Local date and time. The setting TESS_FAKE_NOW="YYYY-MM-DD hh:mm:ss" (or a
// test's set_fixed_now) fixes them, so that runs can be repeated exactly.
DateTime now();
void set_fixed_now(std::optional<DateTime> when);

std::uint16_t dos_date_word(const DateTime& t);
std::uint16_t dos_time_word(const DateTime& t);

// DOS date and time words of a host time stamp (seconds since 1970), in
// local time; years are clamped to DOS's 1980 to 2107.
void host_time_words(std::int64_t seconds, std::uint16_t* date, std::uint16_t* time);

// The environment as DOS programs see it.
std::optional<std::string> get_env(std::string_view name);
void set_env(std::string_view name, std::string_view value);

}  // namespace dos
