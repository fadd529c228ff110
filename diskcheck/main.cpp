/*
 * Runs the check, then prints its collected texts and returns its exit code.
 */
#include <cstdio>
#include <string>

#include "diskcheck/diskcheck.h"

int main(int argc, char** argv) {
  std::string out, err;
  int rc = diskcheck::DiskcheckMain(argc, argv, &out, &err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return rc;
}
