// DOS path names on the Linux file system.
//
// The programs speak DOS: "C:\DATA\KDZSEC.DBF", "workport.por\kdzsec", "A:",
// ".\". This module splits such a name into drive, root flag and components
// and maps it onto a host path:
//   - '\' and '/' both separate components;
//   - a letter names a drive only when ':' follows it, or when the whole
//     path is that one letter ("data\" is a relative directory);
//   - by default every drive letter names the host file system and is
//     dropped; the setting TESS_DRIVE_<L> (e.g. TESS_DRIVE_C=/srv/c) maps
//     drive L onto a host directory instead;
//   - existing files and directories are found case-insensitively; a
//     component that does not exist keeps the spelling the program gave it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct DosPath {
  int drive = 0;                   // 0 none, 1 = A, 2 = B, ...
  bool rooted = false;             // begins with a separator after the drive
  bool trailing_sep = false;       // ends with a separator (names a directory)
  std::vector<std::string> parts;  // components, "." and ".." kept as given
};

DosPath parse_path(std::string_view path);

// The host path for a DOS path: existing components are matched without
// regard to case; the rest is spelled as given. An empty path is ".".
std::string host_path(std::string_view path);

// The DOS drive a path names: its drive letter, or the current drive.
int path_drive(std::string_view path);

// Current drive (1 = A ...) and directory. On Linux the current drive is C
// unless a test or the host sets another; the directory is the process's.
int current_drive();
void set_current_drive(int drive);

// True when the character separates DOS path components.
inline bool is_sep(char c) { return c == '\\' || c == '/'; }

// True when two DOS paths name one file as this platform finds names: the
// same existing file (also through another spelling, a link or "..\"), or
// the same place, without regard to case, for a name that does not exist.
bool same_file(std::string_view a, std::string_view b);

// Joins a directory and a file name with one backslash between them.
std::string join(std::string_view dir, std::string_view name);

}  // namespace dos
