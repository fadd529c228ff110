/*
 * Checks the binary input and output formats byte by byte, then the risk and return sums of one
 * portfolio. The format tests build bytes with the filebytes helpers, pass them through a scratch
 * directory and a DOS handle, and compare the result with the values put in. The portfolio tests
 * use no files; their expected values are worked out from a few weights, deviations and
 * correlations.
 */
#include "frontier/frontier_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "frontier/portfolio_value.h"
#include "frontier/tests/file_bytes.h"
#include "platform/dos/dos_file.h"
#include "testsupport/scratch_dir.h"

namespace frontier {

namespace {

TEST(FrontierFiles, ReadsEveryFieldInItsPlace) {
  testsupport::ScratchDir dir;
  filebytes::Input in;
  for (int i = 0; i < 7; ++i) {
    in.lo[i] = 0.01 * i;
    in.hi[i] = 0.5 + 0.01 * i;
    in.mu[i] = 3.5f + i;
    in.sd_percent[i] = 10.0f + i;
  }
  in.corr[1] = 0.25f;  // row 0, column 1
  in.corr[7] = -0.5f;  // row 1, column 0
  in.corr[48] = 7.0f;  // the diagonal is read but never used
  dir.write("in", filebytes::Encode(in) + "extra bytes are not read");
  dos::Handle h = -1;
  ASSERT_EQ(dos::open(dir.file("in"), dos::Access::Read, &h), dos::kOk);
  double lo[7], hi[7], mu[7], sd[7], corr[49];
  ASSERT_EQ(ReadFrontierInput(h, lo, hi, mu, sd, corr), 0);
  dos::close(h);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(lo[i], in.lo[i]);
    EXPECT_EQ(hi[i], in.hi[i]);
    EXPECT_EQ(mu[i], static_cast<double>(in.mu[i]));
    // The file holds percent in single precision. The value is widened before the division, so
    // 11.0f must give exactly the double 11.0 / 100.0.
    EXPECT_EQ(sd[i], static_cast<double>(in.sd_percent[i]) / 100.0);
  }
  EXPECT_EQ(corr[1], 0.25);
  EXPECT_EQ(corr[7], -0.5);
  EXPECT_EQ(corr[48], 7.0);
}

// The pieces end at bytes 56, 112, 140, 168 and 364, so each nonzero size stops one byte short of
// an end. With 111 bytes, for example, the last upper bound is incomplete.
TEST(FrontierFiles, ShortInputsGiveThree) {
  testsupport::ScratchDir dir;
  const std::string full = filebytes::Encode(filebytes::Input{});
  // Cut inside each of the five pieces, and nothing at all.
  for (std::size_t size : {0u, 55u, 111u, 139u, 167u, 363u}) {
    SCOPED_TRACE(size);
    dir.write("in", full.substr(0, size));
    dos::Handle h = -1;
    ASSERT_EQ(dos::open(dir.file("in"), dos::Access::Read, &h), dos::kOk);
    double lo[7], hi[7], mu[7], sd[7], corr[49];
    EXPECT_EQ(ReadFrontierInput(h, lo, hi, mu, sd, corr), 3);
    dos::close(h);
  }
}

TEST(FrontierFiles, WritesCountThenFiftyRecords) {
  testsupport::ScratchDir dir;
  static FrontierTable table;
  ClearFrontierTable(table);
  for (int i = 0; i < 7; ++i) table[0].weights[i] = i / 10.0;
  table[0].expected_return = 7.25;
  table[0].risk = 0.125;
  table[1].risk = -1.5;
  dos::Handle h = -1;
  ASSERT_EQ(dos::create(dir.file("out"), &h), dos::kOk);
  ASSERT_EQ(WriteFrontierOutput(h, table, 2), 0);
  dos::close(h);
  const std::string out = dir.read("out");
  // The size does not depend on the count: 2 bytes of count and 50 slots of 72 bytes (nine
  // doubles) make 3602.
  ASSERT_EQ(out.size(), 3602u);
  EXPECT_EQ(filebytes::Count(out), 2u);
  const filebytes::Record r0 = filebytes::RecordAt(out, 0);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(r0.w[i], i / 10.0);
  EXPECT_EQ(r0.ret, 7.25);
  EXPECT_EQ(r0.risk, 0.125);
  EXPECT_EQ(filebytes::RecordAt(out, 1).risk, -1.5);
  // Two records end at byte 2 + 144 = 146; from there on the file must hold zeros.
  EXPECT_EQ(out.find_first_not_of('\0', 2 + 72 * 2), std::string::npos);
}

TEST(FrontierFiles, ShortWriteGivesFour) {
  dos::Handle h = -1;
  ASSERT_EQ(dos::create("/dev/full", &h), dos::kOk) << "Linux has /dev/full";
  static FrontierTable table;
  ClearFrontierTable(table);
  EXPECT_EQ(WriteFrontierOutput(h, table, 0), 4);
  dos::close(h);
}

TEST(FrontierFiles, RecordRoundTrip) {
  FrontierRecord rec{{0.1, 0.2, 0.3, 0.4, -0.0, 1e-300, 0.7}, 5.5, 0.0678};
  unsigned char bytes[72];
  EncodeFrontierRecord(rec, bytes);
  EXPECT_EQ(bytes[0], 0x9A);  // 0.1 = 0x3FB999999999999A, low byte first
  EXPECT_EQ(bytes[7], 0x3F);
  const FrontierRecord back = DecodeFrontierRecord(bytes);
  // A bitwise comparison also catches a lost sign on -0.0, which == would accept as 0.0.
  EXPECT_EQ(std::memcmp(&back, &rec, sizeof rec), 0);
}

TEST(FrontierPortfolioValue, TwoClassRisk) {
  const float w[7] = {0.5f, 0.5f, 0, 0, 0, 0, 0};
  const double sd[7] = {10, 20, 5, 5, 5, 5, 5};
  double corr[49] = {};
  corr[1] = corr[7] = 0.5;
  for (int i = 0; i < 7; ++i) corr[i * 8] = 99.0;  // never read
  const float risk = PortfolioRisk(w, sd, corr);
  // Deviations are in percent: the weighted ones are 0.05 and 0.1, so the variance is 0.0025 +
  // 0.01 + 0.005 = 0.0175 and the risk about 13.23 percent.
  EXPECT_NEAR(risk * 0.01, std::sqrt(0.0025 + 0.01 + 2 * 0.005 * 0.5), 1e-6);
}

TEST(FrontierPortfolioValue, EachCrossTermCountsInBothOrders) {
  const float w[7] = {0.5f, 0.5f, 0, 0, 0, 0, 0};
  const double sd[7] = {10, 20, 0, 0, 0, 0, 0};
  double corr[49] = {};
  corr[1] = 1.0;  // only row 0, column 1
  const float risk = PortfolioRisk(w, sd, corr);
  EXPECT_NEAR(risk * 0.01, std::sqrt(0.0025 + 0.01 + 0.005), 1e-6);
  // The single cross term is now 0.05 * 0.1 * -3 = -0.015, which takes the variance to -0.0025,
  // where a square root would give NaN.
  corr[1] = -3.0;  // variance below zero gives 0
  EXPECT_EQ(PortfolioRisk(w, sd, corr), 0.0f);
}

TEST(FrontierPortfolioValue, ReturnRoundsEachPartialSumToSingle) {
  const float w[7] = {1.0f / 3, 1.0f / 3, 1.0f / 3, 0, 0, 0, 0};
  const double mu[7] = {0.1, 0.2, 0.3, 1, 1, 1, 1};
  float sum = 0.0f;
  // The product is formed in double and the sum cut to float at each step. The four classes left
  // out have weight 0 and cannot change it.
  for (int i = 0; i < 3; ++i) sum = static_cast<float>(sum + static_cast<double>(w[i]) * mu[i]);
  EXPECT_EQ(PortfolioReturn(w, mu), sum);
  EXPECT_NEAR(PortfolioReturn(w, mu), 0.2, 1e-7);
}

}  // namespace

}  // namespace frontier
