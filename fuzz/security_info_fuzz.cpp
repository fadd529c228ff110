// The security-info file kept between runs (MSEC2SI, QSEC2SI: 92-byte
// records): the input is a byte that picks the reader (bit 0: MYM, else
// Quicken), then the kept file, used without dialogs by an import of a
// fixed portfolio whose security list is missing. See fuzz/import_run.h
// for what is checked.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/import_run.h"
#include "portimport/readers/mym_reader.h"
#include "portimport/readers/quicken_reader.h"

using namespace portimport;

namespace {

const char* const kAcme[] = {"Acme Corp", "100", "10.5", "1,050.00"};
const char* const kZeta[] = {"Zeta Fund", "20", "3", "60.00"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  if (size == 0) return 0;
  const std::string kept(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    fuzz::write_file("in/MPORT",
                     "Portfolio Holdings\r\n\r\nAccount,A,B\r\n100,XYZ,98.5,10,4.25,9875,0\r\n"
                     "5,BND,101,1,1,505,0\r\nTOTALS:,,,\r\n");
    fuzz::write_file("in/MSHORT", "Short\r\n\r\nAccount,A,B\r\n7,CDX,10,1,1,70,0\r\n");
    fuzz::write_file("in/MSEC2SI", kept);
    fuzz::run_import("security_info", ImportMymFiles);
  } else {
    std::string qport =
        "   Portfolio Value\r\n\r\nSecurity                 Shares      Price      Value\r\n"
        "-------------------- ---------- ---------- ----------\r\n";
    for (const char* const* row : {kAcme, kZeta}) {
      char line[100];
      std::snprintf(line, sizeof line, "%-20.20s %10s %10s %10s\r\n", row[0], row[1], row[2], row[3]);
      qport += line;
    }
    fuzz::write_file("in/QPORT", qport);
    fuzz::write_file("in/QSEC2SI", kept);
    fuzz::run_import("security_info", ImportQuickenFiles);
  }
  return 0;
}
