// The scratch file of kept first lines.
#include "portimport/dbf/ffstor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "testsupport/scratch_dir.h"

namespace portimport {

namespace {

class FfstorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    FfstorAccess(buf_, 0, 0, kFfstorRemove);
    std::filesystem::current_path(old_);
  }
  int Store(const std::string& line, int slot, int key) {
    std::memset(buf_, 0, sizeof buf_);
    std::memcpy(buf_, line.data(), std::min(line.size(), sizeof buf_ - 1));
    return FfstorAccess(buf_, slot, key, kFfstorStore);
  }
  int Fetch(int slot, int key) { return FfstorAccess(buf_, slot, key, kFfstorFetch); }

  testsupport::ScratchDir dir_;
  std::filesystem::path old_;
  char buf_[kFfstorSlotSize] = {};
};

TEST_F(FfstorTest, SlotLayoutOnDisk) {
  ASSERT_EQ(FfstorAccess(buf_, 0, 0, kFfstorOpen), 0);
  ASSERT_EQ(Store("QV0003 1 \"IRA\"", kFfstorPortfolioSlot, 3), 0);
  const std::string bytes = dir_.read("_ffstor.age");
  ASSERT_EQ(bytes.size(), 8u * kFfstorSlotSize);  // slot 7 = (3 x 2 + 1)
  std::string slot = bytes.substr(7 * kFfstorSlotSize);
  std::string want = "QV0003 1 \"IRA\"";
  want += '\0';
  want += '\x03';
  want += '\0';
  want.resize(kFfstorSlotSize, '\0');
  EXPECT_EQ(slot, want);
}

TEST_F(FfstorTest, StoreAndFetch) {
  ASSERT_EQ(FfstorAccess(buf_, 0, 0, kFfstorOpen), 0);
  ASSERT_EQ(Store("1 \"A\" \"Alpha\"", kFfstorSecuritySlot, 4), 0);
  ASSERT_EQ(Store("QV0004 1 \"P\"", kFfstorPortfolioSlot, 4), 0);
  ASSERT_EQ(Store("2 \"B\" \"Beta\"", kFfstorSecuritySlot, 9), 0);
  ASSERT_EQ(Fetch(kFfstorSecuritySlot, 4), 0);
  EXPECT_STREQ(buf_, "1 \"A\" \"Alpha\"");
  ASSERT_EQ(Fetch(kFfstorPortfolioSlot, 4), 0);
  EXPECT_STREQ(buf_, "QV0004 1 \"P\"");
  // a later store under the same key replaces the line
  ASSERT_EQ(Store("3 \"C\" \"Gamma\"", kFfstorSecuritySlot, 4), 0);
  ASSERT_EQ(Fetch(kFfstorSecuritySlot, 4), 0);
  EXPECT_STREQ(buf_, "3 \"C\" \"Gamma\"");
}

// Keys that were never stored: a gap of zero bytes (also for key 0), a slot
// past the end, the other slot of a kept key, and keys without a slot. The
// buffer is emptied, so no earlier line stands in.
TEST_F(FfstorTest, FetchOfAKeyNeverKept) {
  ASSERT_EQ(FfstorAccess(buf_, 0, 0, kFfstorOpen), 0);
  ASSERT_EQ(Store("2 \"B\" \"Beta\"", kFfstorSecuritySlot, 9), 0);
  const int keys[][2] = {{kFfstorSecuritySlot, 0},    {kFfstorSecuritySlot, 3},   {kFfstorPortfolioSlot, 9},
                         {kFfstorSecuritySlot, 10},   {kFfstorSecuritySlot, 500}, {kFfstorSecuritySlot, -1},
                         {kFfstorSecuritySlot, 40000}};
  for (const auto& k : keys) {
    ASSERT_EQ(Fetch(kFfstorSecuritySlot, 9), 0);
    EXPECT_EQ(Fetch(k[0], k[1]), -1) << k[0] << " " << k[1];
    EXPECT_STREQ(buf_, "");
  }
  EXPECT_EQ(Store("x", kFfstorSecuritySlot, -1), -1);
  EXPECT_EQ(Store("x", kFfstorSecuritySlot, kFfstorKeyMax + 1), -1);
  EXPECT_EQ(Store("x", kFfstorSecuritySlot, kFfstorKeyMax), 0);
}

TEST_F(FfstorTest, LongLineIsCutTo45) {
  ASSERT_EQ(FfstorAccess(buf_, 0, 0, kFfstorOpen), 0);
  std::string line(47, 'L');
  ASSERT_EQ(Store(line, kFfstorSecuritySlot, 1), 0);
  ASSERT_EQ(Fetch(kFfstorSecuritySlot, 1), 0);
  EXPECT_EQ(std::string(buf_), std::string(kFfstorLineMax, 'L'));
}

// The file is made anew, and deleted only when this run made it.
TEST_F(FfstorTest, OpenMakesItAnewAndRemoveDeletesOnlyOurs) {
  dir_.write("_ffstor.age", std::string(200, 'x'));
  ASSERT_EQ(FfstorAccess(buf_, 0, 0, kFfstorOpen), 0);
  EXPECT_EQ(dir_.read("_ffstor.age"), "");
  FfstorAccess(buf_, 0, 0, kFfstorRemove);
  EXPECT_FALSE(dir_.exists("_ffstor.age"));
  dir_.write("_ffstor.age", "someone else's");
  FfstorAccess(buf_, 0, 0, kFfstorRemove);  // nothing open: nothing deleted
  EXPECT_TRUE(dir_.exists("_ffstor.age"));
  EXPECT_EQ(Fetch(kFfstorSecuritySlot, 0), -1);
}

TEST_F(FfstorTest, OpenFailsWhereTheFileCannotBeMade) {
  std::filesystem::create_directory(dir_.file("_ffstor.age"));  // a directory of that name
  EXPECT_EQ(FfstorAccess(buf_, 0, 0, kFfstorOpen), -1);
}

}  // namespace

}  // namespace portimport
