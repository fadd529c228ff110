#include "deltas/stats/derived_stats.h"

#include <cmath>
#include <cstdint>

#include "platform/dos/le_bytes.h"

namespace deltas {

namespace {

using Ext = long double;

float get_f(std::span<const std::uint8_t> r, std::size_t off) { return le::get_f32(r.data() + off); }
void put_f(std::span<std::uint8_t> r, std::size_t off, Ext v) {
  le::put_f32(r.data() + off, static_cast<float>(v));
}
void put_f(std::span<std::uint8_t> r, std::size_t off, float v) { le::put_f32(r.data() + off, v); }
std::uint8_t get_b(std::span<const std::uint8_t> r, std::size_t off) { return r[off]; }
std::int16_t get_s(std::span<const std::uint8_t> r, std::size_t off) { return le::get_i16(r.data() + off); }
void put_s(std::span<std::uint8_t> r, std::size_t off, std::int16_t v) { le::put_i16(r.data() + off, v); }

// Conversion toward zero to a 32-bit integer whose low 16 bits are stored.
// Values outside the 32-bit range (and NaN) give the coprocessor's integer
// indefinite, 80000000h, as the original conversion did; its low half is 0.
std::int32_t trunc_long(Ext v) {
  if (v > -2147483649.0L && v < 2147483648.0L) return static_cast<std::int32_t>(v);
  return INT32_MIN;
}
std::int16_t trunc_short(Ext v) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(trunc_long(v)) & 0xFFFFu));
}

bool positive(float v) { return v > 0.0f; }

}  // namespace

float CompoundPercents(std::span<const std::uint8_t> record, std::size_t series_offset, int n) {
  float acc = 1.0f;
  for (int i = 0; i < n; ++i) {
    if (acc == kMissing) break;
    const std::size_t off = series_offset + static_cast<std::size_t>(i) * 4;
    if (off + 4 > record.size()) {
      acc = kMissing;
      break;
    }
    const float v = get_f(record, off);
    acc = v == kMissing ? kMissing
                        : static_cast<float>((static_cast<Ext>(v) * static_cast<Ext>(0.01) + 1.0L) * acc);
  }
  if (acc == kMissing) return kMissing;
  return static_cast<float>((static_cast<Ext>(acc) - 1.0L) * 100.0L);
}

float AnnualisedPercent(float v, double e) {
  if (v == kMissing) return kMissing;
  if (v == 0.0f) return 0.0f;
  // A loss beyond 100 percent has no real root: the power would put NaN in
  // the record; it counts as missing instead.
  if (v < -100.0f) return kMissing;
  double base = static_cast<double>(1.0L + static_cast<Ext>(v) * static_cast<Ext>(0.01));
  // At exactly -100 the extended product leaves a base a hair below 0.
  if (base < 0.0) base = 0.0;
  return static_cast<float>((static_cast<Ext>(std::pow(base, e)) - 1.0L) * 100.0L);
}

int ComputeReturnStats(std::span<std::uint8_t> record) {
  if (record.size() < kReturnStatsExtent) return 0;
  put_f(record, 106, CompoundPercents(record, kReturnSeriesOffset, 3));
  put_f(record, 110, CompoundPercents(record, kReturnSeriesOffset, 12));
  put_f(record, 130, AnnualisedPercent(get_f(record, 118), 0.3333333333333333));
  put_f(record, 134, AnnualisedPercent(get_f(record, 122), 0.2));
  put_f(record, 138, AnnualisedPercent(get_f(record, 126), 0.1));
  return 1;
}

int ComputeRatioStats(std::span<std::uint8_t> record) {
  if (record.size() < kRatioStatsExtent) return 0;
  const std::span<const std::uint8_t> r = record;
  auto f = [&](std::size_t off) { return get_f(r, off); };
  auto x = [&](std::size_t off) { return static_cast<Ext>(get_f(r, off)); };
  const float L = f(250);
  const bool byte73_clear = get_b(r, 73) == 0;

  // 1. f 176 = f 118 / f 236
  put_f(record, 176, kMissing);
  if (positive(f(236))) put_f(record, 176, x(118) / x(236));
  // 2. f 172 = f 192 / L x 1000 / f 118
  put_f(record, 172, kMissing);
  if (positive(f(118)) && positive(L) && byte73_clear) put_f(record, 172, x(192) / L * 1000.0L / x(118));
  // 3. f 254 = f 118 x L x 0.001
  put_f(record, 254, kMissing);
  if (positive(f(118)) && byte73_clear) put_f(record, 254, x(118) * L * static_cast<Ext>(0.001));
  // 4. s 156, s 160, s 162 = f 118, f 122, f 126 over f 130, rounded
  put_s(record, 156, kMissingShort);
  put_s(record, 160, kMissingShort);
  put_s(record, 162, kMissingShort);
  if (positive(f(130))) {
    put_s(record, 156, trunc_short(x(118) / x(130) + 0.5L));
    put_s(record, 160, trunc_short(x(122) / x(130) + 0.5L));
    put_s(record, 162, trunc_short(x(126) / x(130) + 0.5L));
  }
  // 5. s 158 = f 118 / f 138, rounded; else a copy of s 156
  put_s(record, 158, kMissingShort);
  if (positive(f(138)))
    put_s(record, 158, trunc_short(x(118) / x(138) + 0.5L));
  else
    put_s(record, 158, get_s(r, 156));
  // 6. f 216 = g / f 236 x 100, g = f 138 when usable, else f 130
  put_f(record, 216, kMissing);
  if (positive(f(236))) {
    const float f138 = f(138), f130 = f(130);
    if (f138 != 0.0f && f138 != kMissing)
      put_f(record, 216, static_cast<Ext>(f138) / x(236) * 100.0L);
    else if (f130 != kMissing)
      put_f(record, 216, static_cast<Ext>(f130) / x(236) * 100.0L);
  }
  // 7. s 186 is not computed.
  put_s(record, 186, kMissingShort);
  // 8. s 188 = f 208 / f 196 x 100
  put_s(record, 188, kMissingShort);
  if (positive(f(196))) put_s(record, 188, trunc_short(x(208) / x(196) * 100.0L));
  // 9. s 190 = f 212 / f 200 x 100
  put_s(record, 190, kMissingShort);
  if (positive(f(200))) put_s(record, 190, trunc_short(x(212) / x(200) * 100.0L));
  // 10. s 180 is not computed.
  put_s(record, 180, kMissingShort);
  // 11. s 182 = growth from f 200 to f 196 in percent
  put_s(record, 182, kMissingShort);
  if (positive(f(200)) && positive(f(196)))
    put_s(record, 182, trunc_short((x(196) - x(200)) / x(200) * 100.0L));
  // 12. s 152 = growth from f 142 to f 138 in percent
  put_s(record, 152, kMissingShort);
  if (positive(f(142)) && f(138) != kMissing)
    put_s(record, 152, trunc_short((x(138) - x(142)) / x(142) * 100.0L));
  // 13. s 154 = growth from f 146 to f 142 in percent
  put_s(record, 154, kMissingShort);
  if (positive(f(146)) && f(142) != kMissing)
    put_s(record, 154, trunc_short((x(142) - x(146)) / x(146) * 100.0L));
  // 14. f 266 = f 282
  put_f(record, 266, f(282));
  // 15. compounded 3, 5 and 10 values of the series at 282
  put_f(record, 270, CompoundPercents(record, kRatioSeriesOffset, 3));
  put_f(record, 274, CompoundPercents(record, kRatioSeriesOffset, 5));
  put_f(record, 278, CompoundPercents(record, kRatioSeriesOffset, 10));
  // 16. f 106 = f 110 / f 118 x 100, cut toward zero to one decimal
  put_f(record, 106, kMissing);
  if (positive(f(118))) {
    const Ext q = x(110) / x(118) * 100.0L;
    put_f(record, 106, static_cast<Ext>(trunc_long(q * 10.0L)) * static_cast<Ext>(0.1));
  }
  return 1;
}

}  // namespace deltas
