// The communication settings mode of deltas (option -COMM): shows or changes
// the modem init string, the network route code and the connect message in
// the configuration record of class 5100 that the product keeps for them
// (kind 1006, empty name, part 0; layout in deltas/modes/comm_settings_layout.h).
//
// Command line of the mode (arguments from argv[2] on are read):
//   deltas -COMM -DISPLAY
//   deltas -COMM [-Mmodem-init] [-Rroute-code] [-Cconnect-message]
#pragma once

#include <cstdint>

namespace deltas {

// The mode, given the program's command line (argv[0] the program's name);
// the arguments after the -COMM argument are its own, so argv may also
// start at -COMM. Returns 1 when settings were processed (changed and
// committed, or no argument named a setting), 0 after -DISPLAY, after the
// usage text (argc < 3), when the record is missing and when it could not
// be written; *failure (when given) says which of the last three
// (deltas/modes/mode_args.h; -DISPLAY is no failure).
int ProcessCommConfig(int argc, const char* const argv[], int* failure = nullptr);

// Prints the three settings of a payload on the console.
void ShowCommConfig(const std::uint8_t* payload);

}  // namespace deltas
