// The check file VANTOSK.CHK that diskcheck keeps its four factors in, read
// by a run that then weighs sizes up to the largest 64-bit counts against a
// fixed free space. Every run answers 0 or 1 with its three lines.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "diskcheck/diskcheck.h"
#include "fuzz/fuzz_support.h"

using namespace diskcheck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  fuzz::write_file("d/VANTOSK.CHK", std::string_view(reinterpret_cast<const char*>(data), size));
  SetFreeSpaceSource([](const std::string&) { return std::int64_t{1} << 40; });
  const char* const runs[][6] = {
      {"diskcheck", "d/", "1000", "2000", "3000", "4000"},
      {"diskcheck", "d/", "0", "0", "0", "0"},
      {"diskcheck", "d/", "9223372036854775807", "9223372036854775807", "9223372036854775807",
       "9223372036854775807"},
      {"diskcheck", "d/", "-9223372036854775808", "1", "-1", "99999999999999999999"},
  };
  for (const auto& argv : runs) {
    std::string out, err;
    const int code = DiskcheckMain(6, argv, &out, &err);
    if (code != 0 && code != 1) fuzz::fail("vantosk_chk", "exit code " + std::to_string(code));
    std::size_t lines = 0;
    for (char c : out) lines += c == '\n';
    if (lines != 3) fuzz::fail("vantosk_chk", std::to_string(lines) + " lines of output");
  }
  SetFreeSpaceSource({});
  disk_factors = DiskFactors{};
  return 0;
}
