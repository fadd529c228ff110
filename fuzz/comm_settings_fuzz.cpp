// The communication settings record (class 5100, kind 1006): the input is
// the record's stored payload, shown and changed by the communication
// mode, with values longer than their fields. Texts without their
// terminating zero must never be read past their fields (the sanitizers).
// Checked here after every run: the bytes after each field, and every
// other byte of the payload, are as they were (canaries of a write past a
// field), and a field the run changed ends with its zero inside it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dblib/member/config_records.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/search.h"
#include "deltas/modes/comm_settings.h"
#include "deltas/modes/comm_settings_layout.h"
#include "fuzz/database_host.h"
#include "fuzz/fuzz_support.h"

namespace {

// The stored payload of the settings record, "" when there is none.
std::string stored_payload() {
  namespace cr = dblib::configrec;
  const dblib::ObjectNumber n =
      dblib::DMFind(deltas::comm::kClass, deltas::comm::kIndex,
                    {cr::kKeyText, int{deltas::comm::kKind}, "", int{deltas::comm::kPart}});
  if (n == dblib::kNoObject) return "";
  std::string out;
  if (const std::uint8_t* rec = dblib::DMObjectData(n))
    out.assign(reinterpret_cast<const char*>(rec + cr::kPayloadOff), cr::kPayloadCap);
  dblib::DMRelease(n);
  return out;
}

struct Field {
  std::size_t off, size;
};
constexpr Field kFields[] = {{deltas::comm::kModemOff, deltas::comm::kModemSize},
                             {deltas::comm::kRouteOff, deltas::comm::kRouteSize},
                             {deltas::comm::kConnectOff, deltas::comm::kConnectSize}};

void check_run(const std::string& before, const std::string& after, const char* what) {
  if (before.size() != after.size())
    fuzz::fail("comm_settings", std::string(what) + ": the record came or went");
  for (std::size_t i = 0; i < before.size(); ++i) {
    const auto in = std::find_if(std::begin(kFields), std::end(kFields),
                                 [i](const Field& f) { return i >= f.off && i < f.off + f.size; });
    if (in == std::end(kFields) && before[i] != after[i])
      fuzz::fail("comm_settings", std::string(what) + ": payload byte " + std::to_string(i) +
                                      " outside the three fields changed");
  }
  for (const Field& f : kFields) {
    const std::string_view was(before.data() + f.off, f.size), is(after.data() + f.off, f.size);
    if (was != is && is.find('\0') == std::string_view::npos)
      fuzz::fail("comm_settings", std::string(what) + ": a changed field without its terminating zero");
  }
}

}  // namespace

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
  for (const auto& argv : runs) {
    const std::string before = stored_payload();
    deltas::ProcessCommConfig(static_cast<int>(argv.size()), argv.data());
    check_run(before, stored_payload(), argv.size() > 2 ? argv[2] : "-COMM alone");
  }
  return 0;
}
