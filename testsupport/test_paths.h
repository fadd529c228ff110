// Where a test finds the source tree (fixtures) and the build tree (built
// programs, pictures): the environment's TESS_SOURCE_DIR / TESS_BUILD_DIR,
// or the folders the test was built for.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The folder under the build tree where tests of `area` leave their
// pictures of the screen (made when missing).
inline std::string picture_dir(const std::string& area) {
  std::filesystem::path dir = std::filesystem::path(build_dir()) / "pictures" / area;
  std::filesystem::create_directories(dir);
  return dir.string();
}

// True when the file starts with the PNG signature.
inline bool is_png(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  return in.gcount() == 8 && std::string(sig + 1, 3) == "PNG";
}

}  // namespace testsupport
