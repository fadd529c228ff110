// The portfolio tables that the older version embedded in a session file,
// copied into the directory "workport.por" of the import directory, where
// dbfimport reads KDZSEC.DBF, KDZPORT.DBF and KDZTRANS.DBF in a later run.
//
// Record (15,1) of the session is their directory: 14 EmbeddedFileEntry
// records of 22 bytes (little-endian):
//   0  14  file name, NUL-terminated (a DOS name of at most 12 characters)
//  14   4  i32 offset of the file's first byte from the start of the file
//  18   4  i32 size in bytes; 0: the entry holds no file
//
// The directory is outside input: a name that is not a plain DOS file name
// (8.3, no path, no drive) is refused, so that nothing is written outside
// the target directory; a file whose bytes do not lie wholly inside the
// session file is not extracted (read error).
#pragma once

#include <cstdint>
#include <string>

#include "memberimport/session/session_layout.h"
#include "platform/dos/dos_file.h"

namespace memberimport {

namespace embedded {
constexpr int kEntrySize = 22;
constexpr int kEntryCount = 14;
constexpr int kNameOff = 0;
constexpr int kNameSize = 14;
constexpr int kOffsetOff = 14;
constexpr int kSizeOff = 18;
static_assert(kSizeOff + 4 == kEntrySize);
static_assert(kEntrySize * kEntryCount == kEmbeddedDirectorySize);
// Files are copied in pieces of this many bytes.
constexpr int kCopyPiece = 512;
}  // namespace embedded

constexpr const char* kWorkportDirName = "workport.por";

struct EmbeddedFileEntry {
  std::string name;  // up to the first NUL of the 14 bytes
  std::int32_t offset = 0;
  std::int32_t size = 0;
};

// Entry i (0 to 13) of the image's (15,1).
EmbeddedFileEntry EmbeddedEntry(const OldSessionImage& image, int i);

// True for a plain DOS file name: 1 to 8 name characters, optionally a dot
// and 1 to 3 extension characters, none of them a separator, a drive mark,
// a wildcard, a control character or another character DOS refuses.
bool IsPlainDosFileName(const std::string& name);

// Copies every entry that holds a file from the open session file into
// target (a directory; each file is target, a backslash and the name): 0;
// 3 when the session file ends before an entry's last byte (the partial
// file is removed); 11 when an output cannot be written completely (the
// partial file is removed) or the target is no directory (a plain file of
// its name); 14 when no entry holds a file. An output that cannot be
// created, or whose name is refused, is skipped. Files written before a
// failure stay.
std::int16_t ExtractPortfolioFiles(dos::Handle file, const OldSessionImage& image, const std::string& target);

// The tables dbfimport reads from "workport.por".
inline constexpr const char* kPortfolioTables[] = {"KDZSEC.DBF", "KDZPORT.DBF", "KDZTRANS.DBF"};

// After a successful extraction into target: removes each table of
// kPortfolioTables that no entry of the session holds (names compared
// without regard to case), so that dbfimport reads no table an earlier
// session left there. No other file of the directory is touched.
void RemoveStalePortfolioTables(const OldSessionImage& image, const std::string& target);

}  // namespace memberimport
