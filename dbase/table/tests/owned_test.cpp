// Owners: what they hold goes when the scope is left, by a return or a
// raise, unless handed on; the first failure is the one reported.
#include "dbase/table/owned.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "dbase/table/exceptions.h"
#include "dbase/table/tests/table_support.h"

namespace dbase {

namespace {

using testdbf::code_of;

int g_released = 0;
bool g_release_fails = false;

void release_counted(int* resource) {
  ++g_released;
  *resource = 0;
  if (g_release_fails) x_raise(kXShortRead, std::string_view("release"));
}
using Counted = XOwned<int*, release_counted>;

class OwnedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_released = 0;
    g_release_fails = false;
  }
  int resource_ = 1;
};

TEST_F(OwnedTest, ReleasedOnceOnAReturnAndOnARaise) {
  { Counted held(&resource_); }
  EXPECT_EQ(g_released, 1);
  EXPECT_EQ(code_of([&] {
              Counted held(&resource_);
              x_raise_code(kXBadMode);
            }),
            kXBadMode);
  EXPECT_EQ(g_released, 2);
  Counted moved;
  {
    Counted held(&resource_);
    moved = std::move(held);
  }
  EXPECT_EQ(g_released, 2);  // the moved-to owner holds it now
  moved.close();
  EXPECT_EQ(g_released, 3);
}

TEST_F(OwnedTest, WhatIsHandedOnStays) {
  int* kept = nullptr;
  {
    Counted held(&resource_);
    kept = held.release();
  }
  EXPECT_EQ(kept, &resource_);
  EXPECT_EQ(g_released, 0);
  EXPECT_EQ(resource_, 1);
}

TEST_F(OwnedTest, TheFirstFailureIsTheOneReported) {
  g_release_fails = true;
  // On the way out of a raise the release's own failure is dropped.
  EXPECT_EQ(code_of([&] {
              Counted held(&resource_);
              x_raise_code(kXBadMode);
            }),
            kXBadMode);
  EXPECT_EQ(g_released, 1);
  // close() on the success path raises it, and releases only once.
  EXPECT_EQ(code_of([&] {
              Counted held(&resource_);
              held.close();
            }),
            kXShortRead);
  EXPECT_EQ(g_released, 2);
}

TEST_F(OwnedTest, OnRaiseRunsOnlyForARaiseAndRestoreAlways) {
  int runs = 0;
  int setting = 1;
  {
    XOnRaise on_raise([&] { ++runs; });
    XRestore<int> restore(setting);
    setting = 2;
  }
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(setting, 1);
  EXPECT_EQ(code_of([&] {
              XOnRaise on_raise([&] {
                ++runs;
                x_raise_code(kXShortRead);  // dropped: the first failure goes on
              });
              XRestore<int> restore(setting);
              setting = 3;
              x_raise_code(kXBadMode);
            }),
            kXBadMode);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(setting, 1);
}

}  // namespace

}  // namespace dbase
