// The operating system's date, time, current drive and directory, as the
// dBASE table library asks for them.
#pragma once

#include <string>

namespace dbase {

// Month, day and four-digit year of today.
void get_dos_date(int* month, int* day, int* year);
void get_dos_time(int* hour, int* minute, int* second, int* hundredths);

// The current drive as a lower-case letter.
char get_drive_letter();

// The current directory of a drive (a letter in either case, or 0 for the
// current drive): lower-case drive letter, ":\" and the directory without a
// leading backslash, e.g. "c:\data\port", or "c:\" at the root.
std::string get_current_dir(char drive);

}  // namespace dbase
