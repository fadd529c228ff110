#include "memberimport/convert/portfolio_extract.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "memberimport/session/import_result.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos_find.h"
#include "platform/dos/le_bytes.h"

namespace memberimport {
namespace {

constexpr std::size_t kBaseMax = 8;
constexpr const char* kWorkSuffix = ".TMP";
constexpr std::size_t kExtensionMax = 3;

bool IsDosNameChar(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return false;
  return std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

bool IsNamePart(std::string_view part, std::size_t max) {
  if (part.empty() || part.size() > max) return false;
  for (char c : part)
    if (!IsDosNameChar(static_cast<unsigned char>(c))) return false;
  return true;
}

// Closes and removes a partial output: the messages of a failed copy.
void DiscardOutput(dos::Handle out, const std::string& path) {
  dos::close(out);
  if (dos::remove(path) != dos::kOk) dblib::DebugMessage("error deleting file");
}

// Copies size bytes from the session file's current position into `out`,
// the work file `work` of the table `path`: 0, 3 or 11.
std::int16_t CopyPieces(dos::Handle file, dos::Handle out, const std::string& path, const std::string& work,
                        std::int32_t size) {
  std::uint8_t piece[embedded::kCopyPiece];
  std::int64_t left = size;
  while (left > 0) {
    const std::size_t want = left < embedded::kCopyPiece ? static_cast<std::size_t>(left) : sizeof piece;
    std::size_t got = 0;
    if (dos::read(file, piece, want, &got) != dos::kOk || got != want) {
      dblib::DebugMessage("Session file ends inside embedded file %s", path.c_str());
      DiscardOutput(out, work);
      return kImportReadError;
    }
    std::size_t put = 0;
    if (dos::write(out, piece, got, &put) != dos::kOk || put < got) {
      dblib::DebugMessage("Not enough space to open portfolio files");
      DiscardOutput(out, work);
      return kImportExtractFailed;
    }
    left -= static_cast<std::int64_t>(got);
  }
  return kImportDone;
}

}  // namespace

EmbeddedFileEntry EmbeddedEntry(const OldSessionImage& image, int i) {
  EmbeddedFileEntry e;
  const SessionFieldPlace place = OldSessionFieldPlace(15, 1);
  if (i < 0 || i >= embedded::kEntryCount || place.size < embedded::kEntrySize * (i + 1)) return e;
  const std::uint8_t* p = image.bytes.data() + place.offset + embedded::kEntrySize * i;
  const char* name = reinterpret_cast<const char*>(p + embedded::kNameOff);
  e.name.assign(name, strnlen(name, embedded::kNameSize));
  e.offset = le::get_i32(p + embedded::kOffsetOff);
  e.size = le::get_i32(p + embedded::kSizeOff);
  return e;
}

bool IsPlainDosFileName(const std::string& name) {
  const std::string_view n(name);
  const std::size_t dot = n.find('.');
  if (dot == std::string_view::npos) return IsNamePart(n, kBaseMax);
  return IsNamePart(n.substr(0, dot), kBaseMax) && IsNamePart(n.substr(dot + 1), kExtensionMax);
}

std::int16_t ExtractPortfolioFiles(dos::Handle file, const OldSessionImage& image,
                                   const std::string& target) {
  bool none = true;
  for (int i = 0; i < embedded::kEntryCount; ++i) none = none && EmbeddedEntry(image, i).size == 0;
  if (none) return kImportNoEmbedded;
  // A file of that name in the directory's place (or no directory at all)
  // takes no file: nothing could be extracted.
  if (!dos::is_dir(target)) {
    dblib::DebugMessage("Portfolio files cannot be written: %s is not a directory\n", target.c_str());
    return kImportExtractFailed;
  }
  std::int64_t file_length = 0;
  if (dos::length(file, &file_length) != dos::kOk) file_length = 0;
  for (int i = 0; i < embedded::kEntryCount; ++i) {
    const EmbeddedFileEntry e = EmbeddedEntry(image, i);
    if (e.size == 0) continue;
    if (!IsPlainDosFileName(e.name)) {
      dblib::DebugMessage("Embedded file %d refused: not a plain file name", i + 1);
      continue;
    }
    // A negative size copies nothing: the output is made and left empty.
    if (e.size > 0) {
      if (e.offset < 0 || static_cast<std::int64_t>(e.offset) + e.size > file_length) {
        dblib::DebugMessage("Session file ends inside embedded file %s", e.name.c_str());
        return kImportReadError;
      }
      if (dos::seek(file, e.offset, dos::Whence::Begin, nullptr) != dos::kOk) {
        dblib::DebugMessage("Session file ends inside embedded file %s", e.name.c_str());
        return kImportReadError;
      }
    }
    // Each table is copied under a work name and takes its own name only
    // when it is whole: dbfimport never reads one cut short by a run that
    // failed or was killed.
    const std::string path = target + "\\" + e.name;
    const std::string work = path + kWorkSuffix;
    dos::Handle out = -1;
    if (dos::is_dir(path) || dos::create(work, &out) != dos::kOk) continue;
    const std::int16_t r = CopyPieces(file, out, path, work, e.size);
    if (r != kImportDone) return r;
    if (dos::close(out) != dos::kOk || dos::rename_synced(work, path) != dos::kOk) {
      dblib::DebugMessage("Not enough space to open portfolio files");
      if (dos::remove(work) != dos::kOk) dblib::DebugMessage("error deleting file");
      return kImportExtractFailed;
    }
  }
  return kImportDone;
}

void RemoveStalePortfolioTables(const OldSessionImage& image, const std::string& target) {
  const auto held = [&image](std::string_view table) {
    for (int i = 0; i < embedded::kEntryCount; ++i) {
      const EmbeddedFileEntry e = EmbeddedEntry(image, i);
      if (e.size != 0 && dos::ascii_equal_nocase(e.name, table)) return true;
    }
    return false;
  };
  const auto stale = [&held](std::string_view name) {
    for (const char* table : kPortfolioTables)
      if (dos::ascii_equal_nocase(name, table)) return !held(table);
    return false;
  };
  // The names as they stand in the directory, listed before any goes.
  std::vector<std::string> gone;
  dos::FindData found;
  for (int st = dos::find_first(target + "\\*.*", 0, &found); st == dos::kOk; st = dos::find_next(&found))
    if (stale(found.name)) gone.push_back(found.name);
  for (const std::string& name : gone)
    if (dos::remove(target + "\\" + name) != dos::kOk)
      dblib::DebugMessage("error deleting file %s", name.c_str());
}

}  // namespace memberimport
