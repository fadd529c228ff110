/*
 * Gives the fuzz targets a private work directory, file helpers and a way to report a failed
 * check. The directory is made on first use and becomes the current one, so relative paths given
 * to the helpers land inside it. Command-line paths are rewritten before that happens, while the
 * starting directory is still current.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/dos/dos_clock.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

std::string g_dir;

void remove_work_dir() {
  if (g_dir.empty()) return;
  std::error_code ec;
  // Steps out of the directory before removing it. Error codes are used so that nothing throws
  // during exit.
  fs::current_path(fs::temp_directory_path(ec), ec);
  fs::remove_all(g_dir, ec);
}

}  // namespace

// The one-time setup also fixes the clock and discards standard output; standard error stays open
// for failure messages.
const std::string& work_dir() {
  if (!g_dir.empty()) return g_dir;
  std::error_code ec;
  std::string tmpl = (fs::temp_directory_path(ec) / "tess-fuzz-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  g_dir = tmpl;
  dos::DateTime now;
  now.year = 1995;
  now.month = 3;
  now.day = 14;
  now.hour = 9;
  dos::set_fixed_now(now);
  std::atexit(remove_work_dir);
  fs::current_path(g_dir);
  // Flushed first, so text already buffered reaches the original output.
  std::fflush(stdout);
  const int null_fd = ::open("/dev/null", O_WRONLY);
  if (null_fd >= 0) {
    ::dup2(null_fd, STDOUT_FILENO);
    ::close(null_fd);
  }
  return g_dir;
}

void clear_work_dir() {
  const std::string& dir = work_dir();
  // A target may have changed directory during the previous input.
  fs::current_path(dir);
  std::error_code ec;
  // Paths are collected before any removal, so the directory does not change under the iterator.
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(dir, ec)) entries.push_back(entry.path());
  for (const fs::path& p : entries) fs::remove_all(p, ec);
}

std::vector<std::string> split_files(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  // Stops one short of count, so the last part keeps any further separators: with count 2, a, b
  // and c split into a and the rest. Missing parts become empty strings.
  while (parts.size() + 1 < count) {
    const std::size_t at = rest.find(kFileSeparator);
    if (at == std::string_view::npos) break;
    parts.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + kFileSeparator.size());
  }
  parts.emplace_back(rest);
  parts.resize(count);
  return parts;
}

void fail(const char* target, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", target, what.c_str());
  // Aborting makes the fuzzer record a crash. Exit handlers do not run, so the work directory
  // remains.
  std::abort();
}

void write_file(const std::string& path, std::string_view bytes) {
  const fs::path p(path);
  std::error_code ec;
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string, just like an empty one; use file_exists to tell them
// apart.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace fuzz

// Before libFuzzer reads its command line: every target works in its own
// directory once it runs, so the paths on the command line (inputs, corpus
// directories, the dictionary, where crashes are kept) are made absolute
// against the directory the fuzzer was started in, and a crash is kept
// there unless an -artifact_prefix says otherwise.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  namespace fs = std::filesystem;
  // Static because the rewritten argv points into these after the function returns.
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  std::error_code ec;
  const std::string here = fs::current_path(ec).string();
  const auto absolute = [&](const std::string& path) {
    return path.empty() || path[0] == '/' ? path : here + "/" + path;
  };
  bool artifact_prefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    if (i > 0 && !a.empty() && a[0] != '-') {
      a = absolute(a);
    } else {
      // Started in /w, -dict=a.txt becomes -dict=/w/a.txt. Other flags and the program name pass
      // unchanged.
      for (const char* flag : {"-dict=", "-artifact_prefix=", "-exact_artifact_path="}) {
        const std::string f = flag;
        if (a.rfind(f, 0) == 0) a = f + absolute(a.substr(f.size()));
      }
      artifact_prefix = artifact_prefix || a.rfind("-artifact_prefix=", 0) == 0;
    }
    args.push_back(a);
  }
  if (!artifact_prefix) args.insert(args.begin() + 1, "-artifact_prefix=" + here + "/");
  // Pointers are taken only once args is complete, since growing or inserting can move the
  // strings.
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
  return 0;
}
