// Shared set-up of the importer tests: a scratch directory that is the
// current directory of the run (import.log and the import file land there),
// a fixed today, and a scripted verifier.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos_clock.h"
#include "portimport/framework/import_framework.h"
#include "portimport/framework/verify_hook.h"
#include "testsupport/scratch_dir.h"

namespace portimport {

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    dos::DateTime t;
    t.year = 1994;
    t.month = 6;
    t.day = 15;
    t.hour = 10;
    dos::set_fixed_now(t);
    SetSecurityVerifier([this](const std::string&, char kind) {
      ++verify_calls_;
      last_kind_ = kind;
      if (on_verify_) on_verify_();
      return verify_result_;
    });
  }
  void TearDown() override {
    SetSecurityVerifier(nullptr);
    dos::set_fixed_now(std::nullopt);
    std::filesystem::current_path(old_cwd_);
  }

  // Runs a whole import as the program would, with the directory "in".
  int Run(ImportReaderPass pass, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"prog", "in"};
    for (auto& e : extra) args.push_back(e);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ImportMain(static_cast<int>(argv.size()), argv.data(), pass);
  }

  void Write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(dir_.file(name)).parent_path());
    dir_.write(name, text);
  }
  std::string Read(const std::string& name) const { return dir_.read(name); }
  bool Exists(const std::string& name) const { return dir_.exists(name); }

  // A DOS text: every "\n" as CR LF.
  static std::string Dos(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\n') out.push_back('\r');
      out.push_back(c);
    }
    return out;
  }

  testsupport::ScratchDir dir_;
  std::filesystem::path old_cwd_;
  int verify_calls_ = 0;
  char last_kind_ = 0;
  int verify_result_ = 0;
  std::function<void()> on_verify_;
};

// Sets type and class of every record of the open security-info file, as a
// user would in the edit dialog; `types` is by record number.
void SetTypes(const std::vector<int>& types, const std::vector<int>& classes);

}  // namespace portimport
