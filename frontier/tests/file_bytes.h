// Test-side encoder of FrontierInput files and decoder of FrontierOutput
// files, written byte by byte apart from the program's own layout code.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace frontier {

namespace filebytes {

// Shifting the value rather than copying memory gives low byte first on a host of either byte
// order.
inline void PutLE(std::string* out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// The step through unsigned char matters: a negative char such as 0x9A would otherwise widen with
// leading ones and spoil the higher bytes. The caller must keep at + bytes within the string.
inline std::uint64_t GetLE(const std::string& in, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return v;
}

struct Input {
  double lo[7] = {0, 0, 0, 0, 0, 0, 0};
  double hi[7] = {1, 1, 1, 1, 1, 1, 1};
  float mu[7] = {4, 5, 6, 7, 8, 9, 10};
  float sd_percent[7] = {2, 4, 6, 8, 10, 12, 14};
  float corr[49] = {};  // off-diagonal zero unless set; diagonal 1
  Input() {
    for (int i = 0; i < 7; ++i) corr[i * 8] = 1.0f;
  }
};

// The order fixes the offsets: lo at 0, hi at 56, mu at 112, sd_percent at 140, corr at 168, 364
// bytes in all.
inline std::string Encode(const Input& in) {
  std::string out;
  for (double v : in.lo) PutLE(&out, std::bit_cast<std::uint64_t>(v), 8);
  for (double v : in.hi) PutLE(&out, std::bit_cast<std::uint64_t>(v), 8);
  for (float v : in.mu) PutLE(&out, std::bit_cast<std::uint32_t>(v), 4);
  for (float v : in.sd_percent) PutLE(&out, std::bit_cast<std::uint32_t>(v), 4);
  for (float v : in.corr) PutLE(&out, std::bit_cast<std::uint32_t>(v), 4);
  return out;
}

struct Record {
  double w[7];
  double ret, risk;
};

inline unsigned Count(const std::string& out) { return static_cast<unsigned>(GetLE(out, 0, 2)); }

// Records follow the two-byte count at 72 bytes each, so record 1 starts at byte 74. The return
// sits behind seven weights of 8 bytes, at 56. The length is not checked here; callers check the
// file size first.
inline Record RecordAt(const std::string& out, unsigned r) {
  Record rec;
  const std::size_t base = 2 + 72 * static_cast<std::size_t>(r);
  for (int i = 0; i < 7; ++i) rec.w[i] = std::bit_cast<double>(GetLE(out, base + 8 * i, 8));
  rec.ret = std::bit_cast<double>(GetLE(out, base + 56, 8));
  rec.risk = std::bit_cast<double>(GetLE(out, base + 64, 8));
  return rec;
}

}  // namespace filebytes

}  // namespace frontier
