// The fields of the research records that deltas itself reads and writes:
// the mutual-fund records of class 3070 and the stock records of class 3080.
// Offsets are in the record image (the class's record, after the 4-byte
// instance prefix); "f" fields are little-endian IEEE single floats, "s"
// fields signed 16-bit integers, texts zero-ended within their bytes. The
// derived statistics and the progress box's record description read them
// here. The names are read off what the computations make of each field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/dos/le_bytes.h"

namespace deltas::research {

// A single float ("f") field.
struct F32 {
  std::size_t offset;
  static constexpr std::size_t kSize = 4;
  constexpr std::size_t end() const { return offset + kSize; }
  float get(std::span<const std::uint8_t> r) const { return le::get_f32(r.data() + offset); }
  void put(std::span<std::uint8_t> r, float v) const { le::put_f32(r.data() + offset, v); }
};

// A signed 16-bit ("s") field.
struct I16 {
  std::size_t offset;
  static constexpr std::size_t kSize = 2;
  constexpr std::size_t end() const { return offset + kSize; }
  std::int16_t get(std::span<const std::uint8_t> r) const { return le::get_i16(r.data() + offset); }
  void put(std::span<std::uint8_t> r, std::int16_t v) const { le::put_i16(r.data() + offset, v); }
};

// A one-byte field.
struct Byte {
  std::size_t offset;
  static constexpr std::size_t kSize = 1;
  constexpr std::size_t end() const { return offset + kSize; }
  std::uint8_t get(std::span<const std::uint8_t> r) const { return r[offset]; }
};

// A text field of `size` bytes.
struct Text {
  std::size_t offset;
  std::size_t size;
  constexpr std::size_t end() const { return offset + size; }
};

// `count` consecutive single floats.
struct F32Series {
  std::size_t offset;
  int count;
  constexpr F32 at(int i) const { return F32{offset + static_cast<std::size_t>(i) * F32::kSize}; }
  constexpr std::size_t end() const { return at(count).offset; }
};

// True when every field ends at or before `extent` and no two overlap.
template <typename... Fields>
constexpr bool fields_fit(std::size_t extent, const Fields&... fields) {
  const std::size_t begins[] = {fields.offset...};
  const std::size_t ends[] = {fields.end()...};
  constexpr std::size_t n = sizeof...(Fields);
  for (std::size_t i = 0; i < n; ++i) {
    if (ends[i] > extent || ends[i] <= begins[i]) return false;
    for (std::size_t j = i + 1; j < n; ++j)
      if (begins[i] < ends[j] && begins[j] < ends[i]) return false;
  }
  return true;
}

// Class 3070: mutual funds.
namespace fund {
inline constexpr std::int16_t kClass = 3070;
inline constexpr I16 kNumber{0};
inline constexpr Text kSymbol{4, 8};
inline constexpr Text kName{12, 40};
inline constexpr F32 kReturn3Months{106};   // compounded from the first 3 monthly values
inline constexpr F32 kReturn12Months{110};  // compounded from the 12 monthly values
inline constexpr F32 kTotalReturn3Years{118};
inline constexpr F32 kTotalReturn5Years{122};
inline constexpr F32 kTotalReturn10Years{126};
inline constexpr F32 kAnnualReturn3Years{130};
inline constexpr F32 kAnnualReturn5Years{134};
inline constexpr F32 kAnnualReturn10Years{138};
inline constexpr F32Series kMonthlyReturns{346, 12};  // percentages; the n-month returns compound the first n
// The bytes the derived statistics need: a shorter record is left alone.
inline constexpr std::size_t kStatsExtent = kMonthlyReturns.end();
static_assert(kStatsExtent == 394);
static_assert(fields_fit(kStatsExtent, kNumber, kSymbol, kName, kReturn3Months, kReturn12Months,
                         kTotalReturn3Years, kTotalReturn5Years, kTotalReturn10Years, kAnnualReturn3Years,
                         kAnnualReturn5Years, kAnnualReturn10Years, kMonthlyReturns));
}  // namespace fund

// Class 3080: stocks.
namespace stock {
inline constexpr std::int16_t kClass = 3080;
inline constexpr Text kSymbol{0, 8};
inline constexpr Text kName{8, 40};
inline constexpr Byte kNoShareCount{73};  // nonzero: the share count is not to be used
inline constexpr F32 kYield{106};         // dividend over price, in percent, one decimal
inline constexpr F32 kDividend{110};
inline constexpr F32 kPrice{118};
inline constexpr F32 kPriceHigh{122};
inline constexpr F32 kPriceLow{126};
inline constexpr F32 kEarnings{130};
inline constexpr F32 kEarningsEstimate{138};
inline constexpr F32 kEarningsYearBefore{142};
inline constexpr F32 kEarningsTwoYearsBefore{146};
inline constexpr I16 kEarningsGrowth{152};         // from kEarningsYearBefore to kEarningsEstimate
inline constexpr I16 kEarningsGrowthBefore{154};   // from kEarningsTwoYearsBefore to kEarningsYearBefore
inline constexpr I16 kPriceEarnings{156};          // kPrice over kEarnings, rounded
inline constexpr I16 kPriceEarningsEstimate{158};  // kPrice over kEarningsEstimate, rounded
inline constexpr I16 kPriceEarningsHigh{160};
inline constexpr I16 kPriceEarningsLow{162};
inline constexpr F32 kCashFlowToPrice{172};  // kCashFlow per 1000 shares over kPrice
inline constexpr F32 kPriceToBook{176};
inline constexpr I16 kUnset180{180};  // not computed: always -999
inline constexpr I16 kRevenueGrowth{182};
inline constexpr I16 kUnset186{186};  // not computed: always -999
inline constexpr I16 kMargin{188};
inline constexpr I16 kMarginYearBefore{190};
inline constexpr F32 kCashFlow{192};
inline constexpr F32 kRevenue{196};
inline constexpr F32 kRevenueYearBefore{200};
inline constexpr F32 kIncome{208};
inline constexpr F32 kIncomeYearBefore{212};
inline constexpr F32 kReturnOnBook{216};
inline constexpr F32 kBookValue{236};
inline constexpr F32 kShareCount{250};
inline constexpr F32 kMarketValue{254};  // kPrice x kShareCount / 1000
inline constexpr F32 kReturn1Period{266};
inline constexpr F32 kReturn3Periods{270};
inline constexpr F32 kReturn5Periods{274};
inline constexpr F32 kReturn10Periods{278};
inline constexpr F32Series kPeriodReturns{282, 10};  // percentages; the n-period returns compound the first n
inline constexpr std::size_t kStatsExtent = kPeriodReturns.end();
static_assert(kStatsExtent == 322);
static_assert(fields_fit(kStatsExtent, kSymbol, kName, kNoShareCount, kYield, kDividend, kPrice, kPriceHigh,
                         kPriceLow, kEarnings, kEarningsEstimate, kEarningsYearBefore,
                         kEarningsTwoYearsBefore, kEarningsGrowth, kEarningsGrowthBefore, kPriceEarnings,
                         kPriceEarningsEstimate, kPriceEarningsHigh, kPriceEarningsLow, kCashFlowToPrice,
                         kPriceToBook, kUnset180, kRevenueGrowth, kUnset186, kMargin, kMarginYearBefore,
                         kCashFlow, kRevenue, kRevenueYearBefore, kIncome, kIncomeYearBefore, kReturnOnBook,
                         kBookValue, kShareCount, kMarketValue, kReturn1Period, kReturn3Periods,
                         kReturn5Periods, kReturn10Periods, kPeriodReturns));
}  // namespace stock

}  // namespace deltas::research
