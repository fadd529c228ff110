// deltas: keeps the research databases up to date (see deltas/core/startup.h
// and deltas/core/options.h for the command line and the exit codes).
#include "deltas/core/startup.h"

int main(int argc, char** argv) { return deltas::RunDeltas(argc, argv) & 0xFF; }
