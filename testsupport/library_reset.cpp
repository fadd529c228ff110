#include "testsupport/library_reset.h"

#include "dblib/member/library_seams.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/startup.h"
#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_heap.h"
#include "platform/recmgr/recmgr.h"

namespace testsupport {

void reset_database_library() {
  // The library first: its state may point into the heaps below it.
  dblib::reset_library_state();
  for (const char* v : kCacheVariables) dos::set_env(v, "");
  recmgr::set_present(true);
  dos::heap_reset_capacities();
}

void stop_database_library() {
  // Has to come before the reset, which replaces the schema state holding the started flag that
  // decides whether a shutdown is due.
  if (dblib::schema_state().started) dblib::DMShutdown();
  dblib::bt_close_all();
  reset_database_library();
}

}  // namespace testsupport
