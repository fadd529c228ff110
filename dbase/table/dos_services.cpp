/*
 * Turns the platform layer's clock, drive number and directory into the integers, letter and path
 * text the table library uses; nothing is kept between calls.
 */
#include "dbase/table/dos_services.h"

#include "platform/dos/ascii.h"
#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_curdir.h"
#include "platform/dos/dos_path.h"

namespace dbase {

void get_dos_date(int* month, int* day, int* year) {
  dos::DateTime t = dos::now();
  *month = t.month;
  *day = t.day;
  *year = t.year;
}

void get_dos_time(int* hour, int* minute, int* second, int* hundredths) {
  dos::DateTime t = dos::now();
  *hour = t.hour;
  *minute = t.minute;
  *second = t.second;
  *hundredths = t.hundredths;
}

char get_drive_letter() { return static_cast<char>('a' + dos::current_drive() - 1); }

std::string get_current_dir(char drive) {
  int number;
  if (dos::ascii_is_letter(drive))
    number = dos::ascii_upper(drive) - 'A' + 1;
  else
    number = dos::current_drive();
  std::string out;
  // Drives count from 1, so 3 becomes 'c' whichever case the caller's letter had; a non-letter
  // took the current drive above.
  out += static_cast<char>('a' + number - 1);
  out += ":\\";
  out += dos::current_dir(number);
  return out;
}

}  // namespace dbase
