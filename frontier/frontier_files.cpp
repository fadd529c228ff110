#include "frontier/frontier_files.h"

#include <cstddef>

namespace frontier {

namespace fmt = frontier_format;

void EncodeFrontierRecord(const FrontierRecord& rec, unsigned char* out) {
  for (int i = 0; i < fmt::kClasses; ++i)
    fmt::put_double(out + fmt::kRecWeightsOffset + i * fmt::kDoubleSize, rec.weights[i]);
  fmt::put_double(out + fmt::kRecReturnOffset, rec.expected_return);
  fmt::put_double(out + fmt::kRecRiskOffset, rec.risk);
}

FrontierRecord DecodeFrontierRecord(const unsigned char* in) {
  FrontierRecord rec;
  for (int i = 0; i < fmt::kClasses; ++i)
    rec.weights[i] = fmt::get_double(in + fmt::kRecWeightsOffset + i * fmt::kDoubleSize);
  rec.expected_return = fmt::get_double(in + fmt::kRecReturnOffset);
  rec.risk = fmt::get_double(in + fmt::kRecRiskOffset);
  return rec;
}

namespace {

// Reads one piece whole; false when it comes up short.
bool ReadPiece(dos::Handle in, unsigned char* buf, std::size_t size) {
  std::size_t got = 0;
  return dos::read(in, buf, size, &got) == dos::kOk && got == size;
}

}  // namespace

int ReadFrontierInput(dos::Handle in, double lower[7], double upper[7], double returns[7], double std_devs[7],
                      double correlations[49]) {
  unsigned char buf[fmt::kInputSize];
  // Read in the stored order, one piece per array, as the file was written.
  const std::size_t pieces[][2] = {
      {fmt::kInLowerOffset, fmt::kInLowerSize},   {fmt::kInUpperOffset, fmt::kInUpperSize},
      {fmt::kInReturnOffset, fmt::kInReturnSize}, {fmt::kInStdDevOffset, fmt::kInStdDevSize},
      {fmt::kInCorrOffset, fmt::kInCorrSize},
  };
  for (const auto& piece : pieces)
    if (!ReadPiece(in, buf + piece[0], piece[1])) return 3;

  for (int i = 0; i < fmt::kClasses; ++i) {
    lower[i] = fmt::get_double(buf + fmt::kInLowerOffset + i * fmt::kDoubleSize);
    upper[i] = fmt::get_double(buf + fmt::kInUpperOffset + i * fmt::kDoubleSize);
    returns[i] = fmt::get_single(buf + fmt::kInReturnOffset + i * fmt::kSingleSize);
    std_devs[i] = fmt::get_single(buf + fmt::kInStdDevOffset + i * fmt::kSingleSize) / 100.0;
  }
  for (int i = 0; i < fmt::kClasses * fmt::kClasses; ++i)
    correlations[i] = fmt::get_single(buf + fmt::kInCorrOffset + i * fmt::kSingleSize);
  return 0;
}

int WriteFrontierOutput(dos::Handle out, const FrontierTable& table, std::uint16_t count) {
  // The count and the table go out in one write: a run killed while it
  // writes leaves the file as created (empty) or whole, never the count
  // with part of the table.
  unsigned char image[fmt::kOutputSize];
  fmt::put_u16(image + fmt::kOutCountOffset, count);
  for (int r = 0; r < fmt::kTableRecords; ++r)
    EncodeFrontierRecord(table[r],
                         image + fmt::kOutTableOffset + static_cast<std::size_t>(r) * fmt::kRecordSize);
  std::size_t put = 0;
  if (dos::write(out, image, sizeof image, &put) != dos::kOk || put != sizeof image) return 4;
  return 0;
}

void ClearFrontierTable(FrontierTable& table) {
  for (FrontierRecord& rec : table) rec = FrontierRecord{};
}

}  // namespace frontier
