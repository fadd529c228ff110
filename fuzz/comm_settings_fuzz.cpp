// The communication settings record (class 5100, kind 1006): the input is
// the record's stored payload, shown and changed by the communication
// mode, with values longer than their fields. Texts without their
// terminating zero must never be read past their fields.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "deltas/modes/comm_settings.h"
#include "fuzz/database_host.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  fuzz::DatabaseHost host;
  if (!host.started()) fuzz::fail("comm_settings", "the database library did not start");
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  fuzz::store_config_record(1006, payload);
  std::string padded(payload.substr(0, 620));
  padded.resize(620, '\0');
  deltas::ShowCommConfig(reinterpret_cast<const std::uint8_t*>(padded.data()));
  const std::string long_modem = "-M" + std::string(80, 'm');
  const std::string long_connect = "-C" + std::string(40, 'c');
  const std::vector<std::vector<const char*>> runs = {
      {"deltas", "-COMM"},
      {"deltas", "-COMM", "-DISPLAY"},
      {"deltas", "-COMM", "-MATZ", "-R", "-Cconnected"},
      {"deltas", "-COMM", long_modem.c_str(), "-R123456789012345678901234567890123456789012345",
       long_connect.c_str()},
      {"deltas", "-COMM", "-X", "-DISPLAY"},
  };
  for (const auto& argv : runs) deltas::ProcessCommConfig(static_cast<int>(argv.size()), argv.data());
  return 0;
}
