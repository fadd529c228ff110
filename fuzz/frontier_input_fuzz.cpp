// The frontier input file: bounds, returns, deviations and correlations of
// the seven asset classes, run through the whole computation. Every input
// ends with a documented exit code, and the output file is whole after
// success (3602 bytes: at most 50 records of finite numbers, the unused
// records all zero bytes) and empty after a failure. (The weights need not
// sum to 1: the greatest-return point is filled greedily, and nothing
// checks its sum.)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "frontier/frontier_main.h"
#include "fuzz/fuzz_support.h"

using namespace frontier;

namespace {

void fail(const std::string& what, int code) {
  fuzz::fail("frontier_input", what + " (exit code " + std::to_string(code) + ")");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  fuzz::write_file("in.bin", std::string_view(reinterpret_cast<const char*>(data), size));
  const char* const argv[] = {"frontier", "in.bin", "out.bin"};
  const int code = FrontierMain(3, argv);
  const std::string out = fuzz::read_file("out.bin");
  switch (code) {
    case kExitDone: {
      if (out.size() != 3602) fail("a result file that is not 3602 bytes", code);
      const unsigned count = static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8;
      if (count > 50) fail("more than 50 records", code);
      for (unsigned r = 0; r < 50; ++r) {
        const std::string rec = out.substr(2 + 72 * r, 72);
        if (r >= count) {
          if (rec != std::string(72, '\0')) fail("an unused record that is not zero", code);
          continue;
        }
        double v[9];
        std::memcpy(v, rec.data(), sizeof v);
        for (int i = 0; i < 9; ++i)
          if (!std::isfinite(v[i])) fail("a record holding a number that is not finite", code);
      }
      break;
    }
    case kExitShortInput:
    case kExitNoFrontier:
    case kExitBoundsOrSize:
      if (!out.empty()) fail("a failure that left output behind", code);
      break;
    default: fail("an undocumented exit code", code);
  }
  return 0;
}
