/*
 * Overwrites the library's process-wide state in place so that one process can start it
 * repeatedly; the stop path shuts down and closes files first, then ends in the same reset.
 */
#include "testsupport/library_reset.h"

#include "dblib/base/host_hooks.h"
#include "dblib/base/profile.h"
#include "dblib/pool/pool_reset.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/startup.h"
#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_heap.h"
#include "platform/recmgr/recmgr.h"

namespace testsupport {

void reset_database_library() {
  for (const char* v : kCacheVariables) dos::set_env(v, "");
  recmgr::set_present(true);
  dblib::reset_pool_library();
  dblib::reset_library_settings();
  dblib::set_profile(dblib::Profile::Deltas);
  dblib::schema_state() = {};
  dblib::schema_seams() = {};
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
