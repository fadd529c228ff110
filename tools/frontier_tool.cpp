// Helper for the demo and for people trying the program:
//   frontier_tool sample FILE   writes a sample 364-byte input (seven classes)
//   frontier_tool dump FILE     prints an output file's records readably
#include <cstdio>
#include <cstring>
#include <string>

#include "frontier/frontier_files.h"
#include "frontier/frontier_format.h"
#include "platform/dos/dos_file.h"

namespace fmt = frontier::frontier_format;

namespace {

// The order is shared: entry i names element i of each array in WriteSample and column i of the
// weights that Dump prints.
const char* const kClassNames[fmt::kClasses] = {"Money",    "ShortBd", "LongBd", "LargeCap",
                                                "SmallCap", "Intl",    "RealEst"};

int WriteSample(const char* path) {
  // Bounds are fractions of the portfolio, while returns and deviations are in percent. The lower
  // bounds add up to 0.15 and the upper ones to 2.90, so weights that sum to 1 can fit between
  // them.
  const double lower[7] = {0.05, 0.0, 0.0, 0.10, 0.0, 0.0, 0.0};
  const double upper[7] = {0.50, 0.50, 0.50, 0.60, 0.30, 0.30, 0.20};
  const float returns[7] = {4.0f, 5.5f, 6.5f, 10.0f, 12.0f, 11.0f, 8.0f};
  const float std_devs[7] = {1.0f, 4.0f, 9.0f, 16.0f, 22.0f, 19.0f, 13.0f};
  // The matrix is symmetric with ones on the diagonal, so a change to corr[3][4] has to be made in
  // corr[4][3] too.
  const float corr[7][7] = {
      {1.00f, 0.30f, 0.10f, -0.05f, -0.05f, -0.02f, 0.00f},
      {0.30f, 1.00f, 0.70f, 0.20f, 0.10f, 0.10f, 0.15f},
      {0.10f, 0.70f, 1.00f, 0.30f, 0.20f, 0.15f, 0.20f},
      {-0.05f, 0.20f, 0.30f, 1.00f, 0.75f, 0.60f, 0.50f},
      {-0.05f, 0.10f, 0.20f, 0.75f, 1.00f, 0.55f, 0.55f},
      {-0.02f, 0.10f, 0.15f, 0.60f, 0.55f, 1.00f, 0.40f},
      {0.00f, 0.15f, 0.20f, 0.50f, 0.55f, 0.40f, 1.00f},
  };
  // The buffer is not cleared, so the loops must fill all of it: seven classes with two doubles
  // and two singles take 168 bytes, and 49 correlations take 196, together 364.
  unsigned char buf[fmt::kInputSize];
  for (int i = 0; i < 7; ++i) {
    fmt::put_double(buf + fmt::kInLowerOffset + i * fmt::kDoubleSize, lower[i]);
    fmt::put_double(buf + fmt::kInUpperOffset + i * fmt::kDoubleSize, upper[i]);
    fmt::put_single(buf + fmt::kInReturnOffset + i * fmt::kSingleSize, returns[i]);
    fmt::put_single(buf + fmt::kInStdDevOffset + i * fmt::kSingleSize, std_devs[i]);
    // Correlations are stored row by row: i = 2, j = 3 is single number 17, counted from 0.
    for (int j = 0; j < 7; ++j)
      fmt::put_single(buf + fmt::kInCorrOffset + (i * 7 + j) * fmt::kSingleSize, corr[i][j]);
  }
  if (dos::write_file(path, std::string(reinterpret_cast<const char*>(buf), sizeof buf)) != dos::kOk) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return 1;
  }
  std::printf("%-9s %7s %7s %7s %7s\n", "class", "lower", "upper", "return", "sd %");
  for (int i = 0; i < 7; ++i)
    std::printf("%-9s %7.2f %7.2f %7.2f %7.2f\n", kClassNames[i], lower[i], upper[i], returns[i],
                std_devs[i]);
  return 0;
}

int Dump(const char* path) {
  std::string data;
  if (dos::read_file(path, &data) != dos::kOk) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  // The reads below use fixed offsets, so any other size is refused first.
  if (data.size() != fmt::kOutputSize) {
    std::fprintf(stderr, "%s holds %zu bytes, not %zu\n", path, data.size(), fmt::kOutputSize);
    return 1;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const unsigned count = fmt::get_u16(bytes + fmt::kOutCountOffset);
  std::printf("%u portfolios (weights in percent)\n", count);
  std::printf("  #");
  for (const char* name : kClassNames) std::printf(" %8s", name);
  std::printf("   return   risk %%\n");
  // The count comes from the file, so the loop also stops at the table's capacity. A count of 0
  // prints the headings alone.
  for (unsigned r = 0; r < count && r < fmt::kTableRecords; ++r) {
    const frontier::FrontierRecord rec =
        frontier::DecodeFrontierRecord(bytes + fmt::kOutTableOffset + r * fmt::kRecordSize);
    std::printf("%3u", r);
    // Weights and risk are stored as fractions and scaled to percent here; the return is printed
    // as stored.
    for (double w : rec.weights) std::printf(" %8.2f", w * 100.0);
    std::printf(" %8.3f %7.3f\n", rec.expected_return, rec.risk * 100.0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The argument count is tested first, so argv[1] and argv[2] exist when they are read. File
  // errors exit with 1 and wrong usage with 2.
  if (argc == 3 && std::strcmp(argv[1], "sample") == 0) return WriteSample(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return Dump(argv[2]);
  std::fprintf(stderr, "usage: frontier_tool sample FILE | dump FILE\n");
  return 2;
}
