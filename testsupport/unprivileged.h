// Runs test code as a process without privileges: root writes whatever
// the permissions say, so as root the body runs in a child process that
// has become "nobody" (its failures fail the test); otherwise it runs
// here.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace testsupport {

inline constexpr uid_t kNobody = 65534;

inline void as_unprivileged(const std::function<void()>& body) {
  if (geteuid() != 0) {
    body();
    return;
  }
  EXPECT_EXIT(
      {
        // The child's failures are reported on its standard output: shown
        // with the death test's result.
        dup2(2, 1);
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
        body();
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace testsupport
