// Derived fields of class 3070 and 3080 records, on record images made here.
#include "deltas/stats/derived_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/dos/le_bytes.h"

namespace {

using namespace deltas;

// Checks the derived fixed-offset fields by building a raw byte image, running a Compute routine
// over it in place and reading the results back from the same bytes. Images start as 400 zero
// bytes, longer than both extents (394 and 322), so a test sets just the inputs it cares about. An
// input left unset therefore counts as 0, not as missing. Two builders supply the usual starting
// points, one with the monthly series and one with a set of stock inputs. Inputs must be stored
// before the Compute call, and a test may change some and call again on the same image.
struct Record {
  std::vector<std::uint8_t> bytes;
  explicit Record(std::size_t n = 400) : bytes(n, 0) {}
  void f(std::size_t off, float v) { le::put_f32(bytes.data() + off, v); }
  float f(std::size_t off) const { return le::get_f32(bytes.data() + off); }
  void s(std::size_t off, std::int16_t v) { le::put_i16(bytes.data() + off, v); }
  std::int16_t s(std::size_t off) const { return le::get_i16(bytes.data() + off); }
  std::span<std::uint8_t> span() { return bytes; }
};

// Class 3070 record with the 12 monthly values at 346 given.
Record ReturnRecord(std::vector<float> months) {
  Record r;
  for (std::size_t i = 0; i < months.size(); ++i) r.f(kReturnSeriesOffset + 4 * i, months[i]);
  return r;
}

TEST(DeltasReturnStats, ThreeMonthsCompoundInSinglePrecision) {
  Record r = ReturnRecord({1.0f, 2.0f, 3.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(ComputeReturnStats(r.span()), 1);
  // ((1.01 x 1.02 x 1.03) - 1) x 100
  EXPECT_NEAR(r.f(106), 6.1106f, 2e-5f);
  // The nine zero months change nothing in the 12-month value.
  EXPECT_NEAR(r.f(110), 6.1106f, 2e-5f);
  // The product is kept in single precision after each month.
  float acc = 1.0f;
  // Repeats the compounding with a cast back to float after each month. The comparison below is
  // exact, so rounding just once at the end could differ in the last bits.
  for (float v : {1.0f, 2.0f, 3.0f})
    acc = static_cast<float>((static_cast<long double>(v) * 0.01L + 1.0L) * acc);
  EXPECT_EQ(r.f(106), static_cast<float>((static_cast<long double>(acc) - 1.0L) * 100.0L));
}

TEST(DeltasReturnStats, MissingMonths) {
  struct Case {
    int missing_at;
    bool f106_missing, f110_missing;
  } cases[] = {{0, true, true}, {1, true, true}, {2, true, true}, {3, false, true}, {11, false, true}};
  // The 3-month value reads indexes 0 to 2 and the 12-month value 0 to 11. A gap at index 3
  // therefore spoils f 110 alone, while f 106 still compounds three values of 1 percent.
  for (const Case& c : cases) {
    std::vector<float> months(12, 1.0f);
    months[static_cast<std::size_t>(c.missing_at)] = kMissing;
    Record r = ReturnRecord(months);
    ComputeReturnStats(r.span());
    EXPECT_EQ(r.f(106) == kMissing, c.f106_missing) << "missing month " << c.missing_at;
    EXPECT_EQ(r.f(110) == kMissing, c.f110_missing) << "missing month " << c.missing_at;
  }
}

TEST(DeltasReturnStats, AnnualisedReturns) {
  Record r;
  r.f(118, 0.0f);
  r.f(122, kMissing);
  r.f(126, 100.0f);
  ComputeReturnStats(r.span());
  EXPECT_EQ(r.f(130), 0.0f);      // no power computed for 0
  EXPECT_EQ(r.f(134), kMissing);  // missing stays missing
  // Doubling over ten years: 2 ^ 0.1 - 1 a year.
  EXPECT_FLOAT_EQ(r.f(138), static_cast<float>((std::pow(2.0, 0.1) - 1.0) * 100.0));

  // 33.1 percent over three years is 1.331 ^ (1/3) = 1.1, about 10 percent a year. The second call
  // can reuse the image because results go to fields other than the inputs.
  r.f(118, 33.1f);
  ComputeReturnStats(r.span());
  EXPECT_FLOAT_EQ(r.f(130), static_cast<float>((std::pow(1.331, 0.3333333333333333) - 1.0) * 100.0));
}

TEST(DeltasReturnStats, LossBeyondEverythingCountsAsMissing) {
  // The growth factor is 1 - 1.5 = -0.5, which has no real fractional power. At exactly -100 the
  // factor is 0, its power is 0 and the result stays a valid -100.
  EXPECT_EQ(AnnualisedPercent(-150.0f, 0.2), kMissing);
  EXPECT_EQ(AnnualisedPercent(-100.0f, 0.2), -100.0f);
}

TEST(DeltasDerivedStats, ShortRecordIsLeftAlone) {
  // One byte below each extent is the longest record that must still be refused. The nonzero fill
  // makes a stray 0 or -999 show up in the comparison.
  Record r3070(kReturnStatsExtent - 1), r3080(kRatioStatsExtent - 1);
  for (auto& b : r3070.bytes) b = 0x11;
  for (auto& b : r3080.bytes) b = 0x22;
  const auto before70 = r3070.bytes, before80 = r3080.bytes;
  EXPECT_EQ(ComputeReturnStats(r3070.span()), 0);
  EXPECT_EQ(ComputeRatioStats(r3080.span()), 0);
  EXPECT_EQ(r3070.bytes, before70);
  EXPECT_EQ(r3080.bytes, before80);
  EXPECT_EQ(CompoundPercents(r3070.bytes, 390, 3), kMissing);  // runs past the end
}

// A class 3080 record where every computation has its inputs.
Record FullRatioRecord() {
  Record r;
  r.f(118, 20.0f);  // price
  r.f(236, 4.0f);
  r.f(250, 500.0f);  // L
  r.f(192, 3.0f);
  r.f(130, 2.0f);
  r.f(122, 7.0f);
  r.f(126, 9.0f);
  r.f(138, 2.5f);
  r.f(142, 2.0f);
  r.f(146, 1.6f);
  r.f(196, 50.0f);
  r.f(208, 10.0f);
  r.f(200, 40.0f);
  r.f(212, 30.0f);
  r.f(110, 0.5f);
  for (int i = 0; i < 10; ++i) r.f(kRatioSeriesOffset + 4 * static_cast<std::size_t>(i), 1.0f);
  // Nonzero starting values, so that the -999 expected later proves these two fields are
  // overwritten.
  r.s(186, 5);
  r.s(180, 5);
  return r;
}

TEST(DeltasRatioStats, EveryStepWithItsInputs) {
  Record r = FullRatioRecord();
  EXPECT_EQ(ComputeRatioStats(r.span()), 1);
  EXPECT_FLOAT_EQ(r.f(176), 5.0f);  // 20 / 4
  EXPECT_FLOAT_EQ(r.f(172), 3.0f / 500.0f * 1000.0f / 20.0f);
  EXPECT_FLOAT_EQ(r.f(254), 10.0f);  // 20 x 500 x 0.001
  // Price ratios add one half and then cut: 10.5 gives 10 here, and 4.5 + 0.5 gives 5 for s 162.
  EXPECT_EQ(r.s(156), 10);           // 20 / 2 + 0.5
  EXPECT_EQ(r.s(160), 4);            // 3.5 + 0.5 = 4.0
  EXPECT_EQ(r.s(162), 5);            // 4.5 + 0.5
  EXPECT_EQ(r.s(158), 8);            // 20 / 2.5 + 0.5
  EXPECT_FLOAT_EQ(r.f(216), 62.5f);  // 2.5 / 4 x 100
  EXPECT_EQ(r.s(186), -999);
  EXPECT_EQ(r.s(188), 20);  // 10 / 50 x 100
  EXPECT_EQ(r.s(190), 75);  // 30 / 40 x 100
  EXPECT_EQ(r.s(180), -999);
  EXPECT_EQ(r.s(182), 25);  // (50 - 40) / 40 x 100
  EXPECT_EQ(r.s(152), 25);  // (2.5 - 2) / 2 x 100
  // The single nearest 1.6 lies slightly above it, so the quotient falls just short of 25. Growth
  // rates are cut without adding one half, hence 24.
  EXPECT_EQ(r.s(154), 24);  // (2 - 1.6) / 1.6 x 100 is 24.9999.. in singles
  EXPECT_FLOAT_EQ(r.f(266), 1.0f);
  EXPECT_NEAR(r.f(270), 3.0301f, 1e-4f);
  EXPECT_NEAR(r.f(274), 5.10101f, 1e-4f);
  EXPECT_NEAR(r.f(278), 10.4622f, 1e-3f);
  EXPECT_FLOAT_EQ(r.f(106), 2.5f);  // 0.5 / 20 x 100, one decimal
}

TEST(DeltasRatioStats, TargetsStayMissingWhenConditionsFail) {
  Record r;  // all zero: nothing is positive
  ComputeRatioStats(r.span());
  for (std::size_t off : {176u, 172u, 254u, 216u, 106u}) EXPECT_EQ(r.f(off), kMissing) << "f " << off;
  for (std::size_t off : {156u, 160u, 162u, 158u, 186u, 188u, 190u, 180u, 182u, 152u, 154u})
    EXPECT_EQ(r.s(off), -999) << "s " << off;
  EXPECT_EQ(r.f(266), 0.0f);  // a copy of f 282
  EXPECT_EQ(r.f(270), 0.0f);  // compounding zeros gives zero
}

TEST(DeltasRatioStats, PriceRatiosWithoutPositiveF130) {
  Record r = FullRatioRecord();
  r.f(130, 0.0f);
  r.f(138, -1.0f);
  ComputeRatioStats(r.span());
  EXPECT_EQ(r.s(156), -999);
  EXPECT_EQ(r.s(160), -999);
  EXPECT_EQ(r.s(162), -999);
  // With no positive f 138 the field falls back to the ratio on f 130, which is itself missing
  // here.
  EXPECT_EQ(r.s(158), -999);  // copies s 156
  // g: f 138 is usable (neither 0 nor missing) although negative.
  EXPECT_FLOAT_EQ(r.f(216), -25.0f);
}

// f 138 is taken first and f 130 replaces it when f 138 is 0 or missing, over the 4.0 in f 236: 2
// / 4 gives 50, 3 / 4 gives 75. A zero is accepted from f 130, so the last case yields 0 rather
// than missing.
TEST(DeltasRatioStats, DivisorForF216) {
  struct Case {
    float f138, f130, expected;
  } cases[] = {{2.0f, 3.0f, 50.0f},
               {0.0f, 3.0f, 75.0f},
               {kMissing, 3.0f, 75.0f},
               {0.0f, kMissing, kMissing},
               {kMissing, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    Record r;
    r.f(236, 4.0f);
    r.f(138, c.f138);
    r.f(130, c.f130);
    ComputeRatioStats(r.span());
    EXPECT_EQ(r.f(216), c.expected) << c.f138 << " " << c.f130;
  }
}

TEST(DeltasRatioStats, NonzeroByte73KeepsPerShareValuesMissing) {
  Record r = FullRatioRecord();
  // The flag rules out f 250 although it holds 500. f 172 and f 254 need that count, whereas f 176
  // is price over f 236 and stays 5.
  r.bytes[73] = 1;
  ComputeRatioStats(r.span());
  EXPECT_EQ(r.f(172), kMissing);
  EXPECT_EQ(r.f(254), kMissing);
  EXPECT_FLOAT_EQ(r.f(176), 5.0f);
}

TEST(DeltasRatioStats, TruncationKeepsTheLow16Bits) {
  Record r = FullRatioRecord();
  // 70000 / 1 x 100 = 7,000,000 = 6ACFC0h: the low 16 bits CFC0h are -12352.
  r.f(196, 1.0f);
  r.f(208, 70000.0f);
  r.f(200, 1.0f);
  // Rounding down would give -2 instead, so this input tells the two ways of cutting apart.
  r.f(212, -0.019f);  // -1.9 cuts toward zero to -1
  ComputeRatioStats(r.span());
  EXPECT_EQ(r.s(188), static_cast<std::int16_t>(0xCFC0));
  EXPECT_EQ(r.s(190), -1);
  // Beyond the 32-bit range the conversion gives 80000000h, low half 0.
  r.f(208, 1e30f);
  ComputeRatioStats(r.span());
  EXPECT_EQ(r.s(188), 0);
}

// 2 / 3 x 100 is 66.67 and must come out as 66.6, not 66.7; the negative case must give -33.3, not
// -33.4. A zero price leaves the field missing.
TEST(DeltasRatioStats, F106CutsTowardZeroToOneDecimal) {
  struct Case {
    float f110, f118, expected;
  } cases[] = {{1.0f, 3.0f, 33.3f}, {-1.0f, 3.0f, -33.3f}, {2.0f, 3.0f, 66.6f}, {1.0f, 0.0f, kMissing}};
  for (const Case& c : cases) {
    Record r;
    r.f(110, c.f110);
    r.f(118, c.f118);
    ComputeRatioStats(r.span());
    EXPECT_FLOAT_EQ(r.f(106), c.expected) << c.f110 << " / " << c.f118;
  }
}

TEST(DeltasRatioStats, CompoundedSeriesWithAMissingValue) {
  Record r = FullRatioRecord();
  // Index 4 lies outside the first three values but inside the first five and ten, so just the two
  // longer returns are lost.
  r.f(kRatioSeriesOffset + 4 * 4, kMissing);  // the fifth value
  ComputeRatioStats(r.span());
  EXPECT_NE(r.f(270), kMissing);
  EXPECT_EQ(r.f(274), kMissing);
  EXPECT_EQ(r.f(278), kMissing);
  // The first value feeds f 266 directly and starts the 3-period product, so both turn missing on
  // the second call.
  r.f(kRatioSeriesOffset, kMissing);
  ComputeRatioStats(r.span());
  EXPECT_EQ(r.f(266), kMissing);
  EXPECT_EQ(r.f(270), kMissing);
}

}  // namespace
