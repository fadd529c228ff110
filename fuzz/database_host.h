// The database library started for one fuzz input, as a program starts it:
// the sample research schema (built once per process and copied in for each
// input), the hooks, a log in the work directory, a fixed today, and all
// library state put back when the input is done.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "dblib/base/profile.h"

namespace fuzz {

class DatabaseHost {
 public:
  // Starts the library in the work directory (which the caller emptied)
  // under the profile; started() tells whether DMStartup succeeded.
  explicit DatabaseHost(dblib::Profile profile = dblib::Profile::Deltas);
  ~DatabaseHost();
  DatabaseHost(const DatabaseHost&) = delete;
  DatabaseHost& operator=(const DatabaseHost&) = delete;

  bool started() const { return started_; }

 private:
  dblib::Profile profile_;
  bool started_ = false;
  int log_handle_ = -1;
  std::array<std::uint8_t, 2048> temp_{};
};

// Stores a record of the configuration class 5100 of the kind (empty name,
// part 0) whose payload is the bytes (at most 620; the rest zero), as the
// product would have stored it: 1 when written.
int store_config_record(std::int16_t kind, std::string_view payload);

// The library's state reset as before a start, hooks and log in place but
// nothing started: for targets that start the library on files of their
// own (the raw schema target). stop_library() undoes it.
void prepare_library(dblib::Profile profile, int* log_handle);
void stop_library(int* log_handle);

// The bytes of the sample schema's `_Schema.btr` as DMStartup builds it.
const std::string& sample_schema_file();

}  // namespace fuzz
