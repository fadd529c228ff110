// DOS directory search: find first / find next with DOS wildcards.
//
// A pattern such as "C:\DATA\*.QV" names a directory and a file pattern. As
// in DOS, the name and the extension (after the last dot) are matched apart:
// '*' matches the rest of its part, '?' one character or none at the end of
// the part; "*.*" matches every name and a pattern without a dot matches only
// names without an extension. Matching ignores case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

enum : std::uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

struct FindData {
  std::string name;  // as on disk
  std::uint8_t attrib = 0;
  std::uint16_t date = 0;  // DOS date word
  std::uint16_t time = 0;  // DOS time word
  std::int64_t size = 0;
  // search state
  std::vector<std::string> pending;
  std::string dir;
  std::uint8_t want = 0;
};

// attrib: directories are returned only when kAttrDirectory is asked for.
int find_first(std::string_view pattern, std::uint8_t attrib, FindData* fd);
int find_next(FindData* fd);

bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace dos
