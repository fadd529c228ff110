// The research-database dates mode of deltas (option -TRESDBDATE) and the
// dates record it keeps: for each of the five research databases the date
// of its data and the current year, in the configuration record of class
// 5100, kind 1, empty name, part 0 (layout in deltas/modes/research_dates_layout.h).
//
// Command line of the mode (the option that selected it is itself -T):
//   deltas -TRESDBDATE -I<STOCK|FUND|BOND|CDMM|NEWS> -Dmm/dd/yy -Yyyyy
// (-Dmm/dd/yyyy too)
#pragma once

#include <cstdint>

namespace deltas {

// Research databases by index into the dates record.
enum ResDbIndex : int {
  kResDbStock = 0,
  kResDbFund = 1,
  kResDbBond = 2,
  kResDbCdmm = 3,
  kResDbNews = 4,
};

constexpr int kResDbDatesSize = 380;

// The mode: reads -T, -I, -D and -Y from every argument it is given: the
// program's whole command line (argv[0] its name, as main has it), or any
// part of it that still holds -TRESDBDATE, which is itself the -T option.
// Returns 1 when the record was written (and committed), 0 after a usage
// error (message and usage lines on the console, nothing written) or a
// failed write; *failure (when given) says which (deltas/modes/mode_args.h).
// -D takes "mm/dd/yy" (year 19yy) and "mm/dd/yyyy".
int ProcessResDbDate(int argc, const char* const argv[], int* failure = nullptr);

// Sets date and year of research database `index` (0-4) in the record,
// making the default record when there is none. type is 0 (RESDBDATE).
// Returns 1 when written, 0 when the index lies outside 0-4 (nothing written).
int UpdateResDbDates(int type, int index, std::int32_t date, std::int32_t year);

// Copies the stored payload into buffer (kResDbDatesSize bytes) and returns
// 1; without a stored record fills buffer with the defaults and returns 0.
int ReadResDbDates(std::uint8_t* buffer);

// Writes the kResDbDatesSize-byte payload as the dates record. Returns 1 when
// the record was written, 0 when the library could not make the object.
int WriteResDbDates(const std::uint8_t* buffer);

// Fills buffer (kResDbDatesSize bytes) with the default contents.
void InitResDbDates(std::uint8_t* buffer);

}  // namespace deltas
