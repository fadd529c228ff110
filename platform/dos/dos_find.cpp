/*
 * Searches a directory by reading all matching names at once and then handing them out one by one.
 * find_first splits the pattern, fills the pending list in FindData and calls find_next, which
 * takes names from that list until one passes the attribute test. No directory stays open between
 * calls, so a search may be dropped at any point without cleanup.
 */
#include "platform/dos/dos_find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/dos/ascii.h"
#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"

namespace dos {
namespace {

// Matches one part (name or extension) of a DOS pattern.
bool match_part(std::string_view pat, std::string_view s) {
  // Pattern and text advance together, and the text must be used up at the end: "AB" does not
  // match "abc", while "AB?" matches both "ab" and "abc". Whatever follows a '*' in the same part
  // is not looked at.
  std::size_t i = 0;
  for (; i < pat.size(); ++i) {
    char p = pat[i];
    if (p == '*') return true;
    if (p == '?') {
      if (!s.empty()) s.remove_prefix(1);  // '?' also matches nothing at the end
      continue;
    }
    if (s.empty() || ascii_upper(p) != ascii_upper(s.front())) return false;
    s.remove_prefix(1);
  }
  return s.empty();
}

void split_ext(std::string_view n, std::string_view* base, std::string_view* ext, bool* has_dot) {
  // The last dot divides: "a.tar.gz" gives "a.tar" and "gz".
  std::size_t dot = n.rfind('.');
  // "." and ".." and dot-files keep their dot in the name part
  if (dot == std::string_view::npos || dot == 0) {
    *base = n;
    *ext = {};
    *has_dot = false;
  } else {
    *base = n.substr(0, dot);
    *ext = n.substr(dot + 1);
    *has_dot = true;
  }
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  std::string_view pb, pe, nb, ne;
  bool pdot, ndot;
  split_ext(pattern, &pb, &pe, &pdot);
  split_ext(name, &nb, &ne, &ndot);
  if (!match_part(pb, nb)) return false;
  // "README" matches "readme" but not "readme.txt". A pattern that ends in a dot has an empty
  // extension and also matches names without one.
  if (!pdot) return !ndot;
  return match_part(pe, ne);
}

int find_first(std::string_view pattern, std::uint8_t attrib, FindData* fd) {
  std::string pat(pattern);
  std::string dir_part, file_part;
  // The separator stays with the directory part, so "C:*.QV" searches "C:" and "C:\DATA\*.QV"
  // searches "C:\DATA\". A pattern that ends in a separator lists the whole directory.
  std::size_t cut = pat.find_last_of("\\/:");
  if (cut == std::string::npos) {
    file_part = pat;
  } else {
    dir_part = pat.substr(0, cut + 1);
    file_part = pat.substr(cut + 1);
  }
  if (file_part.empty()) file_part = "*.*";
  std::string host = host_path(dir_part);
  DIR* d = ::opendir(host.c_str());
  if (!d) return kErrPathNotFound;
  fd->pending.clear();
  while (struct dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (wildcard_match(file_part, n)) fd->pending.push_back(n);
  }
  ::closedir(d);
  // readdir gives no fixed order. The names are sorted by byte value and then reversed, because
  // find_next takes them from the back; they come out ascending.
  std::sort(fd->pending.begin(), fd->pending.end());
  std::reverse(fd->pending.begin(), fd->pending.end());
  fd->dir = host;
  fd->want = attrib;
  return find_next(fd);
}

// Attributes, size and time are read here and not in find_first, so they are those of the moment
// the name is returned. The result fields change only when kOk is returned.
int find_next(FindData* fd) {
  while (!fd->pending.empty()) {
    std::string n = fd->pending.back();
    fd->pending.pop_back();
    std::string full = fd->dir.empty() || fd->dir == "." ? n
                       : fd->dir.back() == '/'           ? fd->dir + n
                                                         : fd->dir + "/" + n;
    struct stat st;
    // Skips names deleted since find_first and symbolic links whose target is missing.
    if (::stat(full.c_str(), &st) != 0) continue;
    bool isdir = S_ISDIR(st.st_mode);
    if (isdir && !(fd->want & kAttrDirectory)) continue;
    // Devices, pipes and sockets are left out.
    if (!isdir && !S_ISREG(st.st_mode)) continue;
    fd->name = n;
    fd->attrib = isdir ? kAttrDirectory : kAttrArchive;
    // Read-only means that no one has write permission: a file of mode 0444 gets 20h | 01h = 21h.
    if (!isdir && (st.st_mode & 0222) == 0) fd->attrib |= kAttrReadOnly;
    fd->size = st.st_size;
    host_time_words(st.st_mtime, &fd->date, &fd->time);
    return kOk;
  }
  return kErrNoMoreFiles;
}

}  // namespace dos
