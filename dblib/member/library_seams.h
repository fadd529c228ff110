// The library's one start-up install: every seam through which a layer of
// the library reaches the layers above it, put in place once by the host
// before it starts the library (DMStartup), and again by a test fixture
// after it has reset the library's state.
#pragma once

#include "dblib/base/profile.h"

namespace dblib {

// Selects the profile and installs:
//   - the object layer's hooks into the pools, the schema, the record-manager
//     file layer and the flat files (install_object_seams);
//   - the research-database check before every search and the
//     variable-length create of missing class files (both asked for in
//     memberimport's profile only);
//   - in memberimport's profile, the general allocator and the locked-chunk
//     list (install_general_allocator).
void install_library_seams(Profile profile);

// The second item alone (for a fixture that has its own allocator set-up).
void install_member_seams();

// The whole library as a new process finds it, layer by layer from the top
// (each layer's state may point into those below): the keyed text file
// closed and the research check forgotten; the object layer (object table,
// flat files and their cache, class-file table) with its seams; the schema
// and its seams; today's date; the pools, the general allocator and the
// locked-chunk list; the host hooks, the settings and the deltas profile.
// The one place that learns of a new piece of the library's process state.
// Record-manager files still open are not closed (bt_close_all does that).
void reset_library_state();

}  // namespace dblib
