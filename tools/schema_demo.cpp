// Starts the database library in the current directory (building
// `_Schema.btr` from the raw files when it is missing), dumps the classes
// named on the command line into the console, and shuts the library down.
//
//   schema_demo CLASS...
//
// Exit codes: 0 done; 1 the library did not start; 2 usage.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dblib/base/host_hooks.h"
#include "dblib/pool/swap_file.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/schema_dump.h"
#include "dblib/schema/schema_file.h"
#include "dblib/schema/startup.h"
#include "platform/dos/dos_file.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: schema_demo CLASS...\n");
    return 2;
  }
  dblib::HostHooks hooks;
  hooks.ProcessError = [](int code, const char* routine, int flag, const std::string& values) {
    std::printf("ProcessError(%d,%s,%d): %s\n", code, routine, flag, values.c_str());
    std::fflush(stdout);
  };
  int steps = 0;
  hooks.MsgBox = [&steps](int type, const std::string&) { steps += type == 2; };
  dblib::set_host_hooks(hooks);
  dblib::library_settings().swap_file_name = "schema_demo.tmp";
  dblib::library_settings().log_file = 1;  // the console

  const bool existed = dos::access(dblib::kSchemaFileName, dos::AccessTest::Exists) == dos::kOk;
  if (!dblib::DMStartup()) {
    std::printf("the library did not start\n");
    return 1;
  }
  std::printf(existed ? "_Schema.btr opened\n" : "_Schema.btr built from the raw files (%d records)\n",
              steps);
  // The log writes to the console handle directly: keep the lines in order.
  std::fflush(stdout);
  for (int i = 1; i < argc; ++i) dblib::DumpClass(static_cast<std::int16_t>(std::atoi(argv[i])));
  int rc = dblib::DMShutdown();
  dblib::close_swap_file();
  int open = 0;
  for (int s = 0; s < dblib::kBtSlots; ++s) open += dblib::bt_slots()[s].operation != dblib::kBtFree;
  std::printf("shut down: %d file(s) still open\n", open);
  return rc == 0 ? 0 : 1;
}
