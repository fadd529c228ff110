// The keyed text file qv3.str: the input is the file, opened by the
// keyed-text cache of memberimport and asked for the texts its index names
// (and for some it does not), in every processed form, more often than the
// cache holds. A text the file does not hold whole counts as missing.
#include <cstdlib>
#include <string_view>
#include <tuple>
#include <vector>

#include "dblib/member/keyed_text.h"
#include "fuzz/database_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos/le_bytes.h"

namespace {

using Key = std::tuple<std::int16_t, std::int16_t, std::int16_t>;

// The keys of the file's first index entries, and a few others.
std::vector<Key> keys_of(const std::uint8_t* data, std::size_t size) {
  std::vector<Key> keys = {{5, 0, 0}, {0, 0, 0}, {-1, -1, -1}, {155, 4, 8}};
  for (std::size_t at = 4; at + 16 <= size && keys.size() < 40; at += 16)
    keys.emplace_back(le::get_i16(data + at), le::get_i16(data + at + 2), le::get_i16(data + at + 4));
  return keys;
}

void ask(const Key& k) {
  const auto [k1, k2, k3] = k;
  dblib::StrCacheText(k1, k2, k3);
  dblib::StrCacheList(k1, k2, k3);
  dblib::StrCacheListCounted(k1, k2, k3);
  dblib::StrCacheTextLf(k1, k2, k3);
  dblib::StrCacheTextNoCr(k1, k2, k3);
  dblib::StrCacheTextParagraphs(k1, k2, k3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  fuzz::write_file("qv3.str", std::string_view(reinterpret_cast<const char*>(data), size));
  int log = -1;
  fuzz::prepare_library(dblib::Profile::MemberImport, &log);
  if (dblib::StrCacheControl(dblib::kStrCacheOpen, "qv3.str") == 0) {
    const std::vector<Key> keys = keys_of(data, size);
    for (int round = 0; round < 2; ++round)
      for (const Key& k : keys) ask(k);
  }
  dblib::StrCacheControl(dblib::kStrCacheClose);
  fuzz::stop_library(&log);
  return 0;
}
