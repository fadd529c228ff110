/*
 * Passes the command line to FrontierMain and returns its exit code.
 */
#include "frontier/frontier_main.h"

int main(int argc, char** argv) { return frontier::FrontierMain(argc, argv); }
