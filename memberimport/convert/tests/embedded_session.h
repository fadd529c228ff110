// Session files with embedded portfolio files for tests: record (15,1)
// first, the files' bytes after it, each entry's offset pointing at its
// bytes unless the test gives one of its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "memberimport/convert/portfolio_extract.h"
#include "memberimport/session/tests/session_file_builder.h"
#include "platform/dos/le_bytes.h"

namespace convtest {

struct EmbeddedFile {
  EmbeddedFile(std::string n, std::string d) : name(std::move(n)), data(std::move(d)) {}
  EmbeddedFile(std::string n, std::string d, std::int32_t at, std::int32_t bytes)
      : name(std::move(n)), data(std::move(d)), offset(at), size(bytes) {}
  std::string name;
  std::string data;
  std::optional<std::int32_t> offset;  // default: where the data stands
  std::optional<std::int32_t> size;    // default: the data's size
};

// The session: (15,1), then `records` (whole records), then the files.
inline std::string EmbeddedSession(const std::vector<EmbeddedFile>& files, const std::string& records = {}) {
  namespace em = memberimport::embedded;
  std::string dir(memberimport::kEmbeddedDirectorySize, '\0');
  auto* d = reinterpret_cast<std::uint8_t*>(dir.data());
  const std::int32_t base = memberimport::kRecordHeaderSize + memberimport::kEmbeddedDirectorySize +
                            static_cast<std::int32_t>(records.size());
  std::string tail;
  for (std::size_t i = 0; i < files.size() && i < em::kEntryCount; ++i) {
    std::uint8_t* e = d + em::kEntrySize * i;
    const EmbeddedFile& f = files[i];
    dir.replace(em::kEntrySize * i, std::min<std::size_t>(f.name.size(), em::kNameSize), f.name, 0,
                em::kNameSize);
    le::put_i32(e + em::kOffsetOff, f.offset.value_or(base + static_cast<std::int32_t>(tail.size())));
    le::put_i32(e + em::kSizeOff, f.size.value_or(static_cast<std::int32_t>(f.data.size())));
    tail += f.data;
  }
  memberimport_test::SessionFileBuilder b;
  b.Record(15, 1, dir);
  return b.bytes + records + tail;
}

// Bytes that differ from position to position.
inline std::string Pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed)) & 0xFF);
  return s;
}

// The names in a directory, sorted.
inline std::vector<std::string> DirectoryListing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace convtest
