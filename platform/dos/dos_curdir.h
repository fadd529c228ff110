// The current directory of each DOS drive.
//
// DOS keeps one current directory per drive. On Linux a drive that names
// the host file system (no TESS_DRIVE_<L> setting) has the process's working
// directory; a drive mapped onto a host directory has the part of the
// working directory below its root, or its root when the working directory
// lies elsewhere. Tests may fix a drive's directory.
#pragma once

#include <optional>
#include <string>

namespace dos {

// The directory without drive and leading backslash, components separated
// by backslashes: "data\port"; "" at the root. drive: 1 = A ...
std::string current_dir(int drive);

// Fixes the current directory of a drive (as current_dir gives it), or
// returns it to the host's when nullopt.
void set_current_dir(int drive, std::optional<std::string> dir);

}  // namespace dos
