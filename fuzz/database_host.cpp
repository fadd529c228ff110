/*
 * Starts the database library afresh for a fuzz input and stops it again, so that one input's
 * library state does not reach the next. A DatabaseHost first obtains the schema bytes, which the
 * first call builds with a complete library run of its own, then resets the library, lays out the
 * files and starts it. Records are stored through the running library's own create and write
 * calls.
 */
#include "fuzz/database_host.h"

#include <algorithm>
#include <cstring>

#include "dblib/base/host_hooks.h"
#include "dblib/dates/day_number.h"
#include "dblib/member/config_records.h"
#include "dblib/member/library_seams.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/object_guards.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/object_table.h"
#include "dblib/pool/general_alloc.h"
#include "dblib/pool/pool_reset.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/schema/schema_cache.h"
#include "dblib/schema/startup.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_heap.h"
#include "platform/dos/le_bytes.h"
#include "platform/recmgr/recmgr.h"
#include "testsupport/library_reset.h"
#include "testsupport/sample_schema.h"

namespace fuzz {

void prepare_library(dblib::Profile profile, int* log_handle) {
  testsupport::reset_database_library();
  // As the programs start the library: the profile and every seam.
  dblib::install_library_seams(profile);
  dblib::set_today(dblib::day_number(3, 14, 1995));
  dblib::set_host_hooks({});
  // A log that cannot be created leaves -1 here and the start goes on.
  if (dos::create("fuzz.log", log_handle) != dos::kOk) *log_handle = -1;
  dblib::library_settings().log_file = *log_handle;
  dblib::library_settings().swap_file_name = "chunks.tmp";
  dblib::bt_init();
}

// The library stops first because its settings still hold the log handle. The -1 makes a second
// call skip the close.
void stop_library(int* log_handle) {
  testsupport::stop_database_library();
  if (*log_handle >= 0) dos::close(*log_handle);
  *log_handle = -1;
}

// The first call empties the work directory and resets the library, so it must come before any
// file of the input is written. A failed start is kept too, as an empty string, with no second
// attempt.
const std::string& sample_schema_file() {
  static const std::string bytes = [] {
    clear_work_dir();
    int log = -1;
    prepare_library(dblib::Profile::Deltas, &log);
    sampleschema::write_sample_schema("");
    std::string out;
    if (dblib::DMStartup() == 1) {
      stop_library(&log);
      out = read_file("_Schema.btr");
    } else {
      stop_library(&log);
    }
    clear_work_dir();
    return out;
  }();
  return bytes;
}

int store_config_record(std::int16_t kind, std::string_view payload) {
  namespace cr = dblib::configrec;
  const dblib::ObjectNumber n = dblib::DMCreateObject(cr::kConfigClass);
  if (n == dblib::kNoObject) return 0;
  dblib::ObjectHold held(n);
  std::uint8_t* rec = held.get();
  if (!rec) {
    dblib::DMRelease(n);
    return 0;
  }
  // Zeroed first, so a 3-byte payload reads as those bytes and then zeros; a longer one is cut at
  // kPayloadCap.
  std::memset(rec, 0, cr::kRecordSize);
  std::memcpy(rec + cr::kKeyTextOff, cr::kKeyText.data(), cr::kKeyText.size());
  le::put_i16(rec + cr::kKindOff, kind);
  std::memcpy(rec + cr::kPayloadOff, payload.data(), std::min(payload.size(), cr::kPayloadCap));
  held.reset();
  const bool written = dblib::DMWrite(n) == n;
  dblib::DMRelease(n);
  return written ? 1 : 0;
}

DatabaseHost::DatabaseHost(dblib::Profile profile) : profile_(profile) {
  const std::string& schema = sample_schema_file();
  prepare_library(profile, &log_handle_);
  sampleschema::write_sample_schema("");
  write_file("_Schema.btr", schema);
  // The library keeps a pointer into this object, so the buffer must live until stop_library has
  // run in the destructor.
  dblib::library_settings().dmTempBuffer = temp_.data();
  started_ = dblib::DMStartup() == 1;
  dblib::reset_object_table();
}

DatabaseHost::~DatabaseHost() { stop_library(&log_handle_); }

}  // namespace fuzz
