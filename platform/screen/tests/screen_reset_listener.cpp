// Every test of the screen starts as a new process finds the screen: a
// backend, once running, stays (screen::start does nothing then), so a test
// that starts one from the settings, or a death test forked from a process
// that an earlier test left with a backend running, would see what the
// earlier test left.
#include <gtest/gtest.h>

#include "platform/screen/screen_backend.h"

namespace {

class ScreenReset : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { screen::reset_screen_state(); }
};

[[maybe_unused]] const bool kListening = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenReset);
  return true;
}();

}  // namespace
