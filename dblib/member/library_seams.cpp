/*
 * Wires the library's hooks for a chosen profile and later takes them out again, putting shared
 * state back.
 */
#include "dblib/member/library_seams.h"

#include "dblib/base/host_hooks.h"
#include "dblib/dates/day_number.h"
#include "dblib/member/class_files_ex.h"
#include "dblib/member/keyed_text.h"
#include "dblib/member/research_check.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/object_table.h"
#include "dblib/objects/search.h"
#include "dblib/pool/general_alloc.h"
#include "dblib/pool/pool_reset.h"
#include "dblib/schema/schema_cache.h"

namespace dblib {

void install_member_seams() {
  // For a class outside research the short circuit answers true without running
  // CheckResearchDatabase.
  search_seams().before_search = [](std::int16_t cls, std::int16_t subtype) {
    return !IsResearchClass(cls) || CheckResearchDatabase(cls, subtype) != 0;
  };
  set_memberimport_class_file_creator(CreateClassFileEx);
}

void install_library_seams(Profile profile) {
  // Set first, since the allocator choice below reads the profile table.
  set_profile(profile);
  install_object_seams();
  install_member_seams();
  if (profile_table().general_allocator) install_general_allocator();
}

void reset_library_state() {
  // Goes before the pool reset because closing still releases the text pool's swap entries and
  // frees its block; with nothing open it does no harm.
  StrCacheControl(kStrCacheClose);
  ResetResearchCheck();
  reset_object_layer();
  // A fresh SearchSeams also drops the before_search hook, so seams must be installed again before
  // further use.
  search_seams() = SearchSeams{};
  set_memberimport_class_file_creator(nullptr);
  reset_schema_state();
  clear_today();
  reset_pool_library();
  set_host_hooks({});
  reset_library_settings();
  set_profile(Profile::Deltas);
}

}  // namespace dblib
