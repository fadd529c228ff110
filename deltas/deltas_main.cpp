// deltas: keeps the research databases up to date (see deltas/startup.h
// and deltas/options.h for the command line and the exit codes).
#include "deltas/startup.h"

int main(int argc, char** argv) { return deltas::RunDeltas(argc, argv) & 0xFF; }
