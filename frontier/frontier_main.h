// The frontier program: reads a FrontierInput, computes eight frontier
// points, values them, resamples them into at most 50 portfolios evenly
// spaced in risk and writes a FrontierOutput. Nothing goes to the screen.
#pragma once

namespace frontier {

// Exit codes of the program.
enum : int {
  kExitDone = 0,
  kExitOpen = 1,          // input not opened, output not created, no memory
  kExitShortInput = 3,    // input shorter than 364 bytes
  kExitWrite = 4,         // writing the output failed
  kExitUsage = 5,         // fewer than two arguments
  kExitNoFrontier = 6,    // the frontier could not be computed
  kExitBoundsOrSize = 7,  // bounds rejected, or more than 50 records needed
};

// The whole program; the result is the exit code.
int FrontierMain(int argc, const char* const* argv);

}  // namespace frontier
