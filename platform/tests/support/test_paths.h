// Where a test finds the source tree (fixtures) and the build tree (built
// programs, pictures): the environment's TESS_SOURCE_DIR / TESS_BUILD_DIR,
// or the folders the test was built for.
#pragma once

#include <cstdlib>
#include <string>

namespace testsupport {

inline std::string source_dir() {
  if (const char* v = std::getenv("TESS_SOURCE_DIR"); v && *v) return v;
#ifdef TESS_SOURCE_DIR_DEFAULT
  return TESS_SOURCE_DIR_DEFAULT;
#else
  return ".";
#endif
}

inline std::string build_dir() {
  if (const char* v = std::getenv("TESS_BUILD_DIR"); v && *v) return v;
#ifdef TESS_BUILD_DIR_DEFAULT
  return TESS_BUILD_DIR_DEFAULT;
#else
  return ".";
#endif
}

}  // namespace testsupport
