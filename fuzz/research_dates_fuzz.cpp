// The research-database dates record (class 5100, kind 1): the input is
// the record's stored payload, read and changed by the dates mode for
// every research database, with dates at the calendar's edges and
// command lines the mode refuses. Every run writes a whole record or
// nothing: a run that answers 0 leaves the stored record as it was, one
// that answers 1 leaves a stored record that reads back (checked here).
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "deltas/modes/research_dates.h"
#include "fuzz/database_host.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  fuzz::DatabaseHost host;
  if (!host.started()) fuzz::fail("research_dates", "the database library did not start");
  fuzz::store_config_record(1, std::string_view(reinterpret_cast<const char*>(data), size));
  using Record = std::array<std::uint8_t, deltas::kResDbDatesSize>;
  const auto stored = [](Record* r) { return deltas::ReadResDbDates(r->data()); };
  // The record before and after one run of `run`, which answers as the
  // mode does.
  const auto check = [&](const std::string& what, auto run) {
    Record before{}, after{};
    const int had = stored(&before);
    const int written = run();
    const int has = stored(&after);
    if (written == 0 && (has != had || before != after))
      fuzz::fail("research_dates", what + " answered 0 but changed the stored record");
    if (written == 1 && has != 1) fuzz::fail("research_dates", what + " answered 1 but no record reads back");
    if (written != 0 && written != 1)
      fuzz::fail("research_dates", what + " answered " + std::to_string(written));
  };
  const std::vector<std::vector<const char*>> runs = {
      {"deltas", "-TRESDBDATE", "-ISTOCK", "-D03/14/95", "-Y1995"},
      {"deltas", "-TRESDBDATE", "-INEWS", "-D00/00/95", "-Y9999"},
      {"deltas", "-TRESDBDATE", "-IBOND", "-D02/29/96", "-Y0"},
      {"deltas", "-TRESDBDATE", "-ICDMM", "-D13/45/99", "-Y1995"},
      {"deltas", "-TRESDBDATE", "-IFUND"},
  };
  for (const auto& argv : runs)
    check("the run with " + std::string(argv.size() > 2 ? argv[2] : "no -I"),
          [&] { return deltas::ProcessResDbDate(static_cast<int>(argv.size()), argv.data()); });
  for (int index : {-1, 0, 4, 5})
    check("the update of index " + std::to_string(index),
          [&] { return deltas::UpdateResDbDates(0, index, 0x7FFFFFFF, -1); });
  return 0;
}
