// The database library's host for tests: hooks that record what the library
// reports, and a log file in a scratch directory of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "platform/dos/dos_file.h"
#include "testsupport/scratch_dir.h"

namespace libtest {

struct ErrorCall {
  int code;
  std::string routine;
  int flag;
  std::string values;
};

class HostRecorder {
 protected:
  // After the library's settings were reset: the hooks and the log in place.
  void start_recording() {
    dblib::HostHooks hooks;
    hooks.ProcessError = [this](int code, const char* routine, int flag, const std::string& values) {
      errors.push_back({code, routine ? routine : "", flag, values});
    };
    hooks.DebugMessage = [this](const std::string& text) { debug.push_back(text); };
    hooks.MsgBox = [this](int type, const std::string& text) {
      boxes.push_back(std::to_string(type) + ":" + text);
    };
    dblib::set_host_hooks(hooks);
    ASSERT_EQ(dos::create(scratch.file("test.log"), &log_handle), dos::kOk);
    dblib::library_settings().log_file = log_handle;
    dblib::library_settings().swap_file_name = scratch.file("chunks.tmp");
  }
  void stop_recording() {
    dblib::set_host_hooks({});
    if (log_handle >= 0) dos::close(log_handle);
    log_handle = -1;
  }

  // The log as written so far (raw bytes).
  std::string log_bytes() const { return scratch.read("test.log"); }
  // The log's lines without their CR LF.
  std::vector<std::string> log_lines() const {
    std::vector<std::string> out;
    std::string all = log_bytes();
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t end = all.find("\r\n", start);
      if (end == std::string::npos) end = all.size();
      out.push_back(all.substr(start, end - start));
      start = end + 2;
    }
    return out;
  }
  void clear_log() {
    dos::close(log_handle);
    ASSERT_EQ(dos::create(scratch.file("test.log"), &log_handle), dos::kOk);
    dblib::library_settings().log_file = log_handle;
  }
  int errors_with_code(int code) const {
    int n = 0;
    for (const auto& e : errors) n += e.code == code;
    return n;
  }

  testsupport::ScratchDir scratch;
  dos::Handle log_handle = -1;
  std::vector<ErrorCall> errors;
  std::vector<std::string> debug;
  std::vector<std::string> boxes;
};

}  // namespace libtest
