// A locale for one test, made on the spot: tests that show a routine ignores
// the C locale need one that differs from "C", and the machine need not have
// it installed. localedef builds it into a scratch folder from the system's
// locale sources; it is set for one category while the object lives.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "testsupport/scratch_dir.h"

namespace testsupport {

class ScopedLocale {
 public:
  // Sets `category` to the locale "source.charmap", e.g. "de_DE" with
  // "ISO-8859-1" (a single-byte Latin-1 locale) or with "UTF-8".
  ScopedLocale(int category, const std::string& source, const std::string& charmap) : category_(category) {
    const char* old = std::setlocale(category, nullptr);
    saved_ = old ? old : "C";
    if (const char* path = std::getenv("LOCPATH")) saved_path_ = path;
    const std::string name = source + "." + charmap;
    const std::string made = dir_.file(name);
    const std::string command =
        "localedef -i '" + source + "' -f '" + charmap + "' '" + made + "' >/dev/null 2>&1";
    // localedef may end non-zero over warnings and still have made the locale.
    (void)std::system(command.c_str());
    if (!std::filesystem::exists(made + "/LC_CTYPE")) return;
    ::setenv("LOCPATH", dir_.path().c_str(), 1);
    ok_ = std::setlocale(category, name.c_str()) != nullptr;
  }
  ~ScopedLocale() {
    if (saved_path_)
      ::setenv("LOCPATH", saved_path_->c_str(), 1);
    else
      ::unsetenv("LOCPATH");
    std::setlocale(category_, saved_.c_str());
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  // False when the locale could not be made (no localedef or no sources).
  bool ok() const { return ok_; }

 private:
  ScratchDir dir_;
  int category_;
  std::string saved_;
  std::optional<std::string> saved_path_;
  bool ok_ = false;
};

}  // namespace testsupport
