#include "platform/dos/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/dos/ascii.h"

namespace dos {
namespace {

int g_current_drive = 3;  // C:

bool exists(const std::string& p) {
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Finds `name` in directory `dir` without regard to case; an exact match
// wins over the others.
bool find_in_dir(const std::string& dir, const std::string& name, std::string* found) {
  std::string exact = dir;
  if (!exact.empty() && exact.back() != '/') exact += '/';
  exact += name;
  if (exists(exact)) {
    *found = name;
    return true;
  }
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  // Directory order is unspecified: if several names differ only in case and none is exact, the
  // first one read wins.
  while (struct dirent* e = ::readdir(d)) {
    if (ascii_equal_nocase(e->d_name, name)) {
      *found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

std::string drive_root(int drive) {
  char var[] = "TESS_DRIVE_A";
  // Index 11 is the final letter of the name; drive 3 gives 'A' + 3 - 1 = 'C'.
  var[11] = static_cast<char>('A' + drive - 1);
  const char* v = std::getenv(var);
  if (v && *v) return v;
  return "";
}

}  // namespace

DosPath parse_path(std::string_view path) {
  DosPath p;
  std::size_t i = 0;
  if (path.size() >= 2 && ascii_is_letter(path[0]) && path[1] == ':') {
    p.drive = ascii_upper(path[0]) - 'A' + 1;
    i = 2;
  } else if (path.size() == 1 && ascii_is_letter(path[0])) {
    p.drive = ascii_upper(path[0]) - 'A' + 1;
    return p;
  }
  if (i < path.size() && is_sep(path[i])) p.rooted = true;
  std::string cur;
  for (; i < path.size(); ++i) {
    if (is_sep(path[i])) {
      if (!cur.empty()) p.parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(path[i]);
    }
  }
  if (!cur.empty()) p.parts.push_back(cur);
  p.trailing_sep = !path.empty() && path.size() > (p.drive ? 2u : 0u) && is_sep(path.back());
  return p;
}

std::string host_path(std::string_view path) {
  DosPath p = parse_path(path);
  std::string base;
  if (p.drive) {
    std::string root = drive_root(p.drive);
    // A mapped drive's relative paths start at its root as well: the
    // process has one working directory, the current drive's.
    if (!root.empty()) base = root;
  }
  if (base.empty()) base = p.rooted ? "/" : "";
  std::string out = base;
  bool searching = true;
  for (const std::string& part : p.parts) {
    std::string name = part;
    // "." and ".." are appended without a lookup and do not end the search.
    if (part != "." && part != ".." && searching) {
      std::string found;
      if (find_in_dir(out, part, &found))
        name = found;
      else
        searching = false;  // below a missing component nothing exists
    }
    if (out.empty())
      out = name;
    else if (out.back() == '/')
      out += name;
    else
      out += "/" + name;
  }
  if (out.empty()) out = ".";
  if (p.trailing_sep && out.back() != '/') out += "/";
  return out;
}

int path_drive(std::string_view path) {
  DosPath p = parse_path(path);
  return p.drive ? p.drive : g_current_drive;
}

int current_drive() { return g_current_drive; }
void set_current_drive(int drive) { g_current_drive = drive; }

bool same_file(std::string_view a, std::string_view b) {
  const std::string ha = host_path(a), hb = host_path(b);
  struct stat sa, sb;
  if (::stat(ha.c_str(), &sa) == 0 && ::stat(hb.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // One of them does not exist: the places are compared, each spelled out
  // from the root with its links, "." and ".." resolved as far as it exists.
  std::error_code ec;
  const auto place = [&ec](const std::string& host) {
    std::filesystem::path p = std::filesystem::absolute(host, ec);
    std::filesystem::path w = std::filesystem::weakly_canonical(p, ec);
    return (ec ? p.lexically_normal() : w).string();
  };
  return ascii_equal_nocase(place(ha), place(hb));
}

std::string join(std::string_view dir, std::string_view name) {
  std::string out(dir);
  // "C:" gets no backslash, since that would turn a drive-relative name into a rooted one.
  if (!out.empty() && !is_sep(out.back()) && !(out.size() == 2 && out[1] == ':')) out += '\\';
  out += name;
  return out;
}

}  // namespace dos
