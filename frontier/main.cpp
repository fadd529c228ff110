#include "frontier/frontier_main.h"

int main(int argc, char** argv) { return FrontierMain(argc, argv); }
