// Sessions of the older version 1.12 (memberimport mode "w"): the input is
// a session file, searched for its name and password as the session
// choice does, then converted whole (budget, balance sheet, plans) with its
// embedded portfolio tables copied into workport.por. Every file ends with
// a documented result, nothing is written outside workport.por but the
// member's database and the log, and after success each table extracted
// holds exactly the bytes its directory entry names.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/member_host.h"
#include "memberimport/convert/portfolio_extract.h"
#include "memberimport/convert/session_convert.h"
#include "memberimport/core/budget_convert.h"
#include "memberimport/dialogs/session_choice.h"
#include "memberimport/session/import_result.h"
#include "memberimport/session/session_records.h"
#include "platform/dos/dos_file.h"

namespace {

using namespace memberimport;
namespace fs = std::filesystem;

void fail(const char* what, const std::string& detail) {
  fuzz::fail("session_file", std::string(what) + " " + detail);
}

std::set<std::string> files_below(const fs::path& root) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(root, ec))
    out.insert(fs::relative(e.path(), root).string());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_work_dir();
  fuzz::MemberHost host;
  if (!host.started()) fuzz::fail("session_file", "the database library did not start");
  fuzz::write_file("imp/old.qv", std::string_view(reinterpret_cast<const char*>(data), size));
  fs::create_directories("imp/workport.por");

  dos::Handle h = -1;
  if (dos::open("imp/old.qv", dos::Access::Read, &h) == dos::kOk) {
    OldSessionImage& image = TheSessionImage();
    image = OldSessionImage{};
    char name[80] = {};
    char password[9] = {};
    FindSessionRecord(h, image, 15, 5, name, sizeof name);
    FindSessionRecord(h, image, 15, 6, password, sizeof password);
    dos::close(h);
  }

  const std::set<std::string> before = files_below(".");
  SessionConvertHost convert;
  convert.image = &TheSessionImage();
  *convert.image = OldSessionImage{};
  convert.convert_budget = [](const OldSessionImage& image) { return ConvertOldBudget(image); };
  const std::int16_t r = ConvertOldSession("imp/", "old.qv", convert);
  switch (r) {
    case kImportDone:
    case kImportReadError:
    case kImportCreateFailed:
    case kImportWriteFailed:
    case kImportNoMemory:
    case kImportNoTotals:
    case kImportExtractFailed:
    case kImportNoEmbedded: break;
    default: fail("an undocumented result", std::to_string(r));
  }
  for (const std::string& f : files_below(".")) {
    if (before.count(f) || f.rfind("imp/workport.por/", 0) == 0) continue;
    // The member's database: class files of the sample schema and their
    // journals, the swap file.
    if (f.find(".btr") != std::string::npos || f == "qv3imp.tmp" || f == "chunks.tmp") continue;
    fail("a file written outside workport.por:", f);
  }
  for (const std::string& f : files_below("imp/workport.por"))
    if (!IsPlainDosFileName(f)) fail("an extracted file without a plain DOS name:", f);
  if (r == kImportDone) {
    // The bytes each name should hold: the last entry of a name wins (names
    // are found without regard to case); a negative size makes the file
    // empty.
    std::map<std::string, std::string> expected;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    for (int i = 0; i < embedded::kEntryCount; ++i) {
      const EmbeddedFileEntry e = EmbeddedEntry(*convert.image, i);
      if (e.size == 0 || !IsPlainDosFileName(e.name)) continue;
      std::string upper = e.name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      expected[upper] =
          e.size < 0
              ? std::string()
              : std::string(all.substr(static_cast<std::size_t>(e.offset), static_cast<std::size_t>(e.size)));
    }
    for (const std::string& f : files_below("imp/workport.por")) {
      std::string upper = f;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      auto it = expected.find(upper);
      if (it == expected.end()) fail("a table no entry names:", f);
      if (fuzz::read_file("imp/workport.por/" + f) != it->second)
        fail("a table whose bytes differ from its entry:", f);
    }
  }
  return 0;
}
