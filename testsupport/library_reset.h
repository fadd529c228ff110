// The database library put back as a new process finds it, for the tests'
// fixtures and the fuzz targets that start it again and again in one
// process.
#pragma once

namespace testsupport {

// The environment variables that size the library's caches.
inline const char* const kCacheVariables[] = {"VKCH", "VKCT", "VKCC", "VKCI", "VKCA",
                                              "VKCS", "VKCL", "VKCG", "VKCM"};

// No cache settings in the environment, the record manager present, no
// pools, the default settings and the deltas profile, no schema and its
// seams cleared, the heaps at their full capacities.
void reset_database_library();

// The library shut down (when started), every record-manager file closed,
// and then as reset_database_library leaves it.
void stop_database_library();

}  // namespace testsupport
