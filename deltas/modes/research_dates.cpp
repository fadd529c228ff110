#include "deltas/modes/research_dates.h"

#include <cstring>

#include "dblib/dates/day_number.h"
#include "dblib/member/config_records.h"
#include "deltas/modes/mode_args.h"
#include "deltas/modes/research_dates_layout.h"
#include "platform/dos/le_bytes.h"

namespace deltas {

static_assert(resdb::kSize == kResDbDatesSize);
static_assert(resdb::kSize <= dblib::configrec::kPayloadCap);

namespace {

void print_usage() {
  console_print(" DELTAS -TRESDBDATE -IResDbIndex -Dmm/dd/yy -Yyyyy\n");
  console_print("-T - Type : RESDBDATE \n");
  console_print("-I - Index to DB : STOCK, BOND, NEWS, CDMM, FUND \n");
  console_print("-D - Date of Database: mm/dd/yy \n");
  console_print("-Y - Current Year: yyyy\n");
}

// The research databases by the names -I takes, in the order they are
// tried; a value matches when it begins with the name.
struct DatabaseName {
  const char* name;
  int index;
};
constexpr DatabaseName kDatabaseNames[] = {
    {"STOCK", kResDbStock}, {"BOND", kResDbBond}, {"CDMM", kResDbCdmm},
    {"NEWS", kResDbNews},   {"FUND", kResDbFund},
};

int database_index(const char* value) {
  for (const DatabaseName& d : kDatabaseNames)
    if (option_matches(value, d.name, std::strlen(d.name))) return d.index;
  return -1;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
int two_digits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

int days_in_month(int month, int year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && dblib::is_leap_year(year) ? 29 : kDays[month - 1];
}

// The day number of an 8-character "mm/dd/yy" (year 19yy); "00/00/yy" is no
// date (0). A text whose digits are not digits, or that names no day of the
// calendar, is refused (false) instead of storing some other day.
bool read_database_date(const char* value, dblib::DayNumber* out) {
  if (std::strlen(value) != 8) return false;
  for (int i : {0, 1, 3, 4, 6, 7})
    if (!is_digit(value[i])) return false;
  int month = two_digits(value);
  int day = two_digits(value + 3);
  // Kept as the stored dates expect: a two-digit year is always 19yy here.
  int year = 1900 + two_digits(value + 6);
  if (month == 0 && day == 0) {
    *out = 0;
    return true;
  }
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(month, year)) return false;
  dblib::parse_mmddyy(value, out);
  return *out > 0;
}

// A year is one to nine decimal digits (so it fits 32 bits).
bool read_year(const char* value, std::int32_t* out) {
  std::size_t n = std::strlen(value);
  if (n == 0 || n > 9) return false;
  std::int32_t year = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_digit(value[i])) return false;
    year = year * 10 + (value[i] - '0');
  }
  *out = year;
  return true;
}

// The option handler's own options that begin like -T: they share the
// command line with this mode (-term is meant to follow -TRESDBDATE) and are
// not a type.
bool is_program_option(const char* arg) {
  return option_matches(arg, "-term", 5) || option_matches(arg, "-trace", 6);
}

}  // namespace

void InitResDbDates(std::uint8_t* buffer) {
  std::memset(buffer, 0, resdb::kSize);
  std::memset(buffer + resdb::kReservedOff, resdb::kReservedFill, resdb::kReservedSize);
  for (int k = 0; k < resdb::kEntries; ++k)
    le::put_i16(buffer + resdb::product_value_off(k),
                k < resdb::kDatabases ? resdb::kProductValueDefaults[k] : resdb::kProductValueLater);
}

int ReadResDbDates(std::uint8_t* buffer) {
  if (dblib::ReadConfigRecord(resdb::kKind, "", resdb::kPart, buffer, resdb::kSize)) return 1;
  InitResDbDates(buffer);
  return 0;
}

int WriteResDbDates(const std::uint8_t* buffer) {
  return dblib::WriteConfigRecord(resdb::kKind, "", resdb::kPart, buffer, resdb::kSize);
}

int UpdateResDbDates(int /*type*/, int index, std::int32_t date, std::int32_t year) {
  if (index < 0 || index >= resdb::kDatabases) return 0;
  std::uint8_t buffer[resdb::kSize];
  ReadResDbDates(buffer);
  le::put_i32(buffer + resdb::date_off(index), date);
  le::put_i32(buffer + resdb::year_off(index), year);
  return WriteResDbDates(buffer);
}

int ProcessResDbDate(int argc, const char* const argv[]) {
  bool have_type = false, have_index = false, have_date = false, have_year = false;
  int type = -1;
  int index = -1;
  dblib::DayNumber date = -1;
  std::int32_t year = -1;
  bool error = false;

  for (int i = 0; i < argc && !error; ++i) {
    const char* arg = argv[i];
    if (!arg) continue;
    if (option_matches(arg, "-T", 2) && !is_program_option(arg)) {
      have_type = true;
      if (option_matches(arg + 2, "RESDBDATE", 6)) {
        type = 0;
      } else {
        console_print("Invalid Type\n");
        error = true;
      }
    } else if (option_matches(arg, "-Y", 2)) {
      have_year = true;
      if (!read_year(arg + 2, &year)) {
        console_print("Year is YYYY\n");
        error = true;
      }
    } else if (option_matches(arg, "-D", 2)) {
      have_date = true;
      if (!read_database_date(arg + 2, &date)) {
        console_print("Date is MMDDYY\n");
        error = true;
      }
    } else if (option_matches(arg, "-I", 2)) {
      have_index = true;
      index = database_index(arg + 2);
      if (index < 0) {
        console_print("Invalid Res DB Type\n");
        error = true;
      }
    }
  }

  if (error || !(have_type && have_index && have_date && have_year)) {
    print_usage();
    return 0;
  }
  if (!UpdateResDbDates(type, index, date, year)) {
    // The library has reported why (ProcessError); nothing claims success.
    console_print("Research DB Dates Not Written\n");
    return 0;
  }
  return 1;
}

}  // namespace deltas
