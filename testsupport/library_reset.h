// The database library put back as a new process finds it, for the tests'
// fixtures and the fuzz targets that start it again and again in one
// process.
#pragma once

namespace testsupport {

// The environment variables that size the library's caches.
inline const char* const kCacheVariables[] = {"VKCH", "VKCT", "VKCC", "VKCI", "VKCA",
                                              "VKCS", "VKCL", "VKCG", "VKCM"};

// The library's own reset (dblib::reset_library_state: every layer from the
// object layer down to the settings, today's date and the deltas profile),
// then the platform below it: no cache settings in the environment, the
// record manager present, the heaps at their full capacities.
void reset_database_library();

// The library shut down (when started), every record-manager file closed,
// and then as reset_database_library leaves it.
void stop_database_library();

}  // namespace testsupport
