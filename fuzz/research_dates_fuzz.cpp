// The research-database dates record (class 5100, kind 1): the input is
// the record's stored payload, read and changed by the dates mode for
// every research database, with dates at the calendar's edges and
// command lines the mode refuses. Every run writes a whole record or
// nothing.
#include <cstdlib>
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
  std::uint8_t buffer[deltas::kResDbDatesSize];
  deltas::ReadResDbDates(buffer);
  const std::vector<std::vector<const char*>> runs = {
      {"deltas", "-TRESDBDATE", "-ISTOCK", "-D03/14/95", "-Y1995"},
      {"deltas", "-TRESDBDATE", "-INEWS", "-D00/00/95", "-Y9999"},
      {"deltas", "-TRESDBDATE", "-IBOND", "-D02/29/96", "-Y0"},
      {"deltas", "-TRESDBDATE", "-ICDMM", "-D13/45/99", "-Y1995"},
      {"deltas", "-TRESDBDATE", "-IFUND"},
  };
  for (const auto& argv : runs) deltas::ProcessResDbDate(static_cast<int>(argv.size()), argv.data());
  for (int index : {-1, 0, 4, 5}) deltas::UpdateResDbDates(0, index, 0x7FFFFFFF, -1);
  deltas::ReadResDbDates(buffer);
  return 0;
}
