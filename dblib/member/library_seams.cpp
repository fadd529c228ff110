/*
 * Puts the library's callbacks in place for a chosen profile. set_profile runs first because the
 * profile_table() test at the end reads the choice, and the search hook passes classes outside the
 * research databases without a file test.
 */
#include "dblib/member/library_seams.h"

#include "dblib/member/class_files_ex.h"
#include "dblib/member/research_check.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/object_table.h"
#include "dblib/objects/search.h"
#include "dblib/pool/general_alloc.h"

namespace dblib {

void install_member_seams() {
  search_seams().before_search = [](std::int16_t cls, std::int16_t subtype) {
    return !IsResearchClass(cls) || CheckResearchDatabase(cls, subtype) != 0;
  };
  set_memberimport_class_file_creator(CreateClassFileEx);
}

void install_library_seams(Profile profile) {
  set_profile(profile);
  install_object_seams();
  install_member_seams();
  if (profile_table().general_allocator) install_general_allocator();
}

}  // namespace dblib
