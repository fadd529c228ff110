// What every fuzz target shares: a work directory of the process's own
// (the current directory while the target runs, removed at exit), inputs
// split into the several files a reader takes, and files written and read.
//
// A target must not write outside its work directory and must give the
// same result for the same bytes, so each input starts in an emptied
// directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Creates the work directory (under TMPDIR, else /tmp) on the first call,
// makes it the current directory and arranges its removal at exit; the
// path. The DOS clock stands still at 1995-03-14 09:00. Standard output goes to /dev/null from then on: the programs'
// console lines would only slow the fuzzer down.
const std::string& work_dir();
// Removes everything inside the work directory and makes it current again.
void clear_work_dir();

// The separator between the files of one input (in every dictionary).
inline constexpr std::string_view kFileSeparator = "\n~~next-file~~\n";
// The input cut at its first `count` - 1 separators: exactly `count` parts,
// missing ones empty.
std::vector<std::string> split_files(const std::uint8_t* data, std::size_t size, std::size_t count);

// A finding that is not a crash: "target: what" on standard error, then
// abort, which libFuzzer reports with the input.
[[noreturn]] void fail(const char* target, const std::string& what);

// Writes a whole file (directories before it made as needed).
void write_file(const std::string& path, std::string_view bytes);
// The whole file, "" when it cannot be read.
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace fuzz

// libFuzzer's entry points: each target defines the first; fuzz_support
// defines the second for all of them. The replay driver of the ordinary
// builds calls both as libFuzzer does.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
