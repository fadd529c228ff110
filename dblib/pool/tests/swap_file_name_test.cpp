// The swap file's name taken by leftovers: a link to nowhere or to a file,
// and a directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "dblib/base/host_hooks.h"
#include "dblib/pool/swap_file.h"
#include "testsupport/pool_test_support.h"

namespace {

using namespace dblib;
using SwapNameTest = pooltest::PoolTest;

TEST_F(SwapNameTest, ALinkToNowhereIsReplacedAndItsTargetNeverMade) {
  namespace fs = std::filesystem;
  fs::create_symlink(scratch.file("elsewhere.txt"), scratch.file("chunks.tmp"));
  // Opening through the link would create elsewhere.txt; the link itself has to go first.
  ASSERT_EQ(open_swap_file(), 1);
  EXPECT_FALSE(fs::is_symlink(scratch.file("chunks.tmp")));
  EXPECT_FALSE(fs::exists(scratch.file("elsewhere.txt")));
  close_swap_file();
  // symlink_status looks at the name itself. Plain exists follows links and would answer false for
  // a dangling link still in place.
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.file("chunks.tmp"))));
}

TEST_F(SwapNameTest, ADirectoryOfTheNameIsLeftAndNoFileOpens) {
  namespace fs = std::filesystem;
  fs::create_directory(scratch.file("chunks.tmp"));
  scratch.write("chunks.tmp/keep.txt", "kept");
  // The directory is not empty, so keep.txt shows that opening fails without clearing the name by
  // force.
  EXPECT_EQ(open_swap_file(), 0);
  EXPECT_EQ(scratch.read("chunks.tmp/keep.txt"), "kept");
}

}  // namespace
