// Waiting for a child process that should end by itself, with a bound: a
// child still running at the bound is killed, so no test waits for ever.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace testsupport {

struct ChildEnd {
  int status = 0;             // as waitpid gives it
  bool ended_itself = false;  // false: it was still running at the bound and was killed
};

// Waits for `pid` up to `limit`, looking every `poll`.
inline ChildEnd wait_or_kill(pid_t pid, std::chrono::microseconds limit,
                             std::chrono::microseconds poll = std::chrono::microseconds(200)) {
  ChildEnd end;
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (waitpid(pid, &end.status, WNOHANG) == pid) {
      end.ended_itself = true;
      return end;
    }
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(poll);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &end.status, 0);
  return end;
}

}  // namespace testsupport
