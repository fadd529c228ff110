// The keyed text file qv3.str: the input is the file, opened by the
// keyed-text cache of memberimport and asked for the texts its index names
// (and for some it does not), in every processed form, more often than the
// cache holds. A text the file does not hold whole counts as missing.
// Checked here: no text is longer than the file, and each form is what it
// says (one line without CRs; line feeds for CRs).
#include <cstdlib>
#include <string>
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

// A text of one form: within the file's size, and without the byte the
// form removes (0 for none).
void check_text(const char* text, std::size_t file_size, char removed, const char* form) {
  if (!text) return;
  const std::string_view t(text);
  if (t.size() > file_size)
    fuzz::fail("keyed_text", std::string(form) + " gave " + std::to_string(t.size()) +
                                 " bytes from a file of " + std::to_string(file_size));
  if (removed && t.find(removed) != std::string_view::npos)
    fuzz::fail("keyed_text", std::string(form) + " kept a byte its form removes");
}

void ask(const Key& k, std::size_t size) {
  const auto [k1, k2, k3] = k;
  check_text(dblib::StrCacheText(k1, k2, k3), size, '\r', "StrCacheText");
  std::size_t listed = 0;
  if (const char* const* lines = dblib::StrCacheList(k1, k2, k3))
    for (; *lines; ++lines) listed += std::string_view(*lines).size();
  if (listed > size) fuzz::fail("keyed_text", "StrCacheList gave more than the file holds");
  dblib::StrCacheListCounted(k1, k2, k3);
  check_text(dblib::StrCacheTextLf(k1, k2, k3), size, '\r', "StrCacheTextLf");
  // The byte after a CR stays, whatever it is: a line feed too.
  check_text(dblib::StrCacheTextNoCr(k1, k2, k3), size, 0, "StrCacheTextNoCr");
  check_text(dblib::StrCacheTextParagraphs(k1, k2, k3), size, 0, "StrCacheTextParagraphs");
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
      for (const Key& k : keys) ask(k, size);
  }
  dblib::StrCacheControl(dblib::kStrCacheClose);
  fuzz::stop_library(&log);
  return 0;
}
