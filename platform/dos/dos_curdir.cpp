/*
 * Works out a drive's current directory in DOS form from the process's working directory and the
 * drive's root setting. A directory fixed by set_current_dir comes first; otherwise both host
 * values are read anew on each call, so a change of working directory shows at once.
 */
#include "platform/dos/dos_curdir.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace dos {
namespace {

std::map<int, std::string>& fixed_dirs() {
  static std::map<int, std::string> dirs;
  return dirs;
}

// The buffer doubles from 4 KB after each failure. Once it has passed 1 MB the root is returned,
// which also ends the loop when getcwd fails for a reason other than size.
std::string working_dir() {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (buf.size() > (1u << 20)) return "/";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// An empty result means the drive has no mapping; numbers outside 1 to 26 count as such. Drive 3
// reads TESS_DRIVE_C.
std::string drive_root(int drive) {
  if (drive < 1 || drive > 26) return "";
  char var[] = "TESS_DRIVE_A";
  var[11] = static_cast<char>('A' + drive - 1);
  const char* v = std::getenv(var);
  return v ? v : "";
}

// "/a/b" to "a\b".
std::string to_dos(const std::string& host) {
  std::string out;
  for (char c : host) out += c == '/' ? '\\' : c;
  std::size_t start = 0;
  while (start < out.size() && out[start] == '\\') ++start;
  std::size_t end = out.size();
  while (end > start && out[end - 1] == '\\') --end;
  return out.substr(start, end - start);
}

}  // namespace

std::string current_dir(int drive) {
  auto it = fixed_dirs().find(drive);
  if (it != fixed_dirs().end()) return it->second;
  std::string cwd = working_dir();
  std::string root = drive_root(drive);
  if (root.empty()) return to_dos(cwd);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (cwd == root) return "";
  // The character after the root must be a slash, so that only whole components match. With root
  // "/srv/c", "/srv/c/data/port" gives "data\port", while "/srv/cold" lies outside and gives the
  // drive's root. The root "/" already ends in its slash and needs no such test.
  if (cwd.size() > root.size() && cwd.compare(0, root.size(), root) == 0 &&
      (root == "/" || cwd[root.size()] == '/'))
    return to_dos(cwd.substr(root.size()));
  return "";
}

void set_current_dir(int drive, std::optional<std::string> dir) {
  if (dir)
    fixed_dirs()[drive] = *dir;
  else
    fixed_dirs().erase(drive);
}

}  // namespace dos
