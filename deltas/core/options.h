// The options of deltas, handled in command-line order, and its usage text.
//
//   -TRESDBDATE ...   research-database dates mode (ends option scanning)
//   -COMM ...         communication settings mode (ends option scanning)
//   -quiet            progress displays off (toggles)
//   -flat C S         class C, subtype S kept in a flat file
//   -unflat C S       class C, subtype S kept by the record manager
//   -trace, -notrace  trace flag on, off
//   -term             restore the screen and stop the record manager at the end
//   -log FILE         log into FILE (emptied first)
//   -nolog            no log
//   -stdout, -stdprn  log to the console, to the printer
//   -stop             shut down and end now (exit code 0)
//   -undelta FILE     apply a delta file
//
// Names are compared without regard to case, over their first n characters
// only (-TRESDBDATE 10, -COMM 5, -quiet 6, -flat 5, -unflat 5, -trace 6,
// -term 5, -notrace 6, -log 4, -nolog 6, -stdout 5, -stdprn 5, -stop 5,
// -undelta 8), so any argument that begins with them matches.
#pragma once

namespace deltas {

// The first n characters compared without regard to case.
bool OptionIs(const char* arg, const char* name, int n);

// The 15 usage lines on the console.
void PrintUsage();

// Scans the options. Returns -1000 to go on to the normal end, or the exit
// code the program ends with after Shutdown (which has then run).
constexpr int kOptionsDone = -1000;
int ScanOptions(int argc, const char* const argv[]);

}  // namespace deltas
