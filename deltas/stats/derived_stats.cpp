#include "deltas/stats/derived_stats.h"

#include <cmath>
#include <cstdint>

#include "platform/dos/le_bytes.h"

namespace deltas {

namespace {

using Ext = long double;
using research::F32;
using research::I16;

void put(std::span<std::uint8_t> r, F32 field, Ext v) { field.put(r, static_cast<float>(v)); }
void put(std::span<std::uint8_t> r, F32 field, float v) { field.put(r, v); }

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
    const F32 field = research::F32Series{series_offset, n}.at(i);
    if (field.end() > record.size()) {
      acc = kMissing;
      break;
    }
    const float v = field.get(record);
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
  namespace f = research::fund;
  if (record.size() < f::kStatsExtent) return 0;
  put(record, f::kReturn3Months, CompoundPercents(record, f::kMonthlyReturns.offset, 3));
  put(record, f::kReturn12Months, CompoundPercents(record, f::kMonthlyReturns.offset, 12));
  put(record, f::kAnnualReturn3Years,
      AnnualisedPercent(f::kTotalReturn3Years.get(record), 0.3333333333333333));
  put(record, f::kAnnualReturn5Years, AnnualisedPercent(f::kTotalReturn5Years.get(record), 0.2));
  put(record, f::kAnnualReturn10Years, AnnualisedPercent(f::kTotalReturn10Years.get(record), 0.1));
  return 1;
}

int ComputeRatioStats(std::span<std::uint8_t> record) {
  namespace s = research::stock;
  if (record.size() < s::kStatsExtent) return 0;
  const std::span<const std::uint8_t> r = record;
  auto f = [&](F32 field) { return field.get(r); };
  auto x = [&](F32 field) { return static_cast<Ext>(field.get(r)); };
  auto put_s = [&](I16 field, std::int16_t v) { field.put(record, v); };
  const float L = f(s::kShareCount);
  const bool byte73_clear = s::kNoShareCount.get(r) == 0;

  // 1. f 176 = f 118 / f 236
  put(record, s::kPriceToBook, kMissing);
  if (positive(f(s::kBookValue))) put(record, s::kPriceToBook, x(s::kPrice) / x(s::kBookValue));
  // 2. f 172 = f 192 / L x 1000 / f 118
  put(record, s::kCashFlowToPrice, kMissing);
  if (positive(f(s::kPrice)) && positive(L) && byte73_clear)
    put(record, s::kCashFlowToPrice, x(s::kCashFlow) / L * 1000.0L / x(s::kPrice));
  // 3. f 254 = f 118 x L x 0.001
  put(record, s::kMarketValue, kMissing);
  if (positive(f(s::kPrice)) && byte73_clear)
    put(record, s::kMarketValue, x(s::kPrice) * L * static_cast<Ext>(0.001));
  // 4. s 156, s 160, s 162 = f 118, f 122, f 126 over f 130, rounded
  put_s(s::kPriceEarnings, kMissingShort);
  put_s(s::kPriceEarningsHigh, kMissingShort);
  put_s(s::kPriceEarningsLow, kMissingShort);
  if (positive(f(s::kEarnings))) {
    put_s(s::kPriceEarnings, trunc_short(x(s::kPrice) / x(s::kEarnings) + 0.5L));
    put_s(s::kPriceEarningsHigh, trunc_short(x(s::kPriceHigh) / x(s::kEarnings) + 0.5L));
    put_s(s::kPriceEarningsLow, trunc_short(x(s::kPriceLow) / x(s::kEarnings) + 0.5L));
  }
  // 5. s 158 = f 118 / f 138, rounded; else a copy of s 156
  put_s(s::kPriceEarningsEstimate, kMissingShort);
  if (positive(f(s::kEarningsEstimate)))
    put_s(s::kPriceEarningsEstimate, trunc_short(x(s::kPrice) / x(s::kEarningsEstimate) + 0.5L));
  else
    put_s(s::kPriceEarningsEstimate, s::kPriceEarnings.get(r));
  // 6. f 216 = g / f 236 x 100, g = f 138 when usable, else f 130
  put(record, s::kReturnOnBook, kMissing);
  if (positive(f(s::kBookValue))) {
    const float f138 = f(s::kEarningsEstimate), f130 = f(s::kEarnings);
    if (f138 != 0.0f && f138 != kMissing)
      put(record, s::kReturnOnBook, static_cast<Ext>(f138) / x(s::kBookValue) * 100.0L);
    else if (f130 != kMissing)
      put(record, s::kReturnOnBook, static_cast<Ext>(f130) / x(s::kBookValue) * 100.0L);
  }
  // 7. s 186 is not computed.
  put_s(s::kUnset186, kMissingShort);
  // 8. s 188 = f 208 / f 196 x 100
  put_s(s::kMargin, kMissingShort);
  if (positive(f(s::kRevenue))) put_s(s::kMargin, trunc_short(x(s::kIncome) / x(s::kRevenue) * 100.0L));
  // 9. s 190 = f 212 / f 200 x 100
  put_s(s::kMarginYearBefore, kMissingShort);
  if (positive(f(s::kRevenueYearBefore)))
    put_s(s::kMarginYearBefore, trunc_short(x(s::kIncomeYearBefore) / x(s::kRevenueYearBefore) * 100.0L));
  // 10. s 180 is not computed.
  put_s(s::kUnset180, kMissingShort);
  // 11. s 182 = growth from f 200 to f 196 in percent
  put_s(s::kRevenueGrowth, kMissingShort);
  if (positive(f(s::kRevenueYearBefore)) && positive(f(s::kRevenue)))
    put_s(s::kRevenueGrowth,
          trunc_short((x(s::kRevenue) - x(s::kRevenueYearBefore)) / x(s::kRevenueYearBefore) * 100.0L));
  // 12. s 152 = growth from f 142 to f 138 in percent
  put_s(s::kEarningsGrowth, kMissingShort);
  if (positive(f(s::kEarningsYearBefore)) && f(s::kEarningsEstimate) != kMissing)
    put_s(s::kEarningsGrowth, trunc_short((x(s::kEarningsEstimate) - x(s::kEarningsYearBefore)) /
                                          x(s::kEarningsYearBefore) * 100.0L));
  // 13. s 154 = growth from f 146 to f 142 in percent
  put_s(s::kEarningsGrowthBefore, kMissingShort);
  if (positive(f(s::kEarningsTwoYearsBefore)) && f(s::kEarningsYearBefore) != kMissing)
    put_s(s::kEarningsGrowthBefore, trunc_short((x(s::kEarningsYearBefore) - x(s::kEarningsTwoYearsBefore)) /
                                                x(s::kEarningsTwoYearsBefore) * 100.0L));
  // 14. f 266 = f 282
  put(record, s::kReturn1Period, f(s::kPeriodReturns.at(0)));
  // 15. compounded 3, 5 and 10 values of the series at 282
  put(record, s::kReturn3Periods, CompoundPercents(record, s::kPeriodReturns.offset, 3));
  put(record, s::kReturn5Periods, CompoundPercents(record, s::kPeriodReturns.offset, 5));
  put(record, s::kReturn10Periods, CompoundPercents(record, s::kPeriodReturns.offset, 10));
  // 16. f 106 = f 110 / f 118 x 100, cut toward zero to one decimal
  put(record, s::kYield, kMissing);
  if (positive(f(s::kPrice))) {
    const Ext q = x(s::kDividend) / x(s::kPrice) * 100.0L;
    put(record, s::kYield, static_cast<Ext>(trunc_long(q * 10.0L)) * static_cast<Ext>(0.1));
  }
  return 1;
}

}  // namespace deltas
