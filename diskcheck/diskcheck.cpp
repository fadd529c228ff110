#include "diskcheck/diskcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_rand.h"
#include "platform/dos/dos_text.h"

namespace diskcheck {

DiskFactors disk_factors;

namespace {

constexpr const char* kCheckFile = "VANTOSK.CHK";
constexpr const char* kCheckWorkFile = "VANTOSK.TMP";
constexpr const char* kZeroFile = "_____NUL.ZZZ";
constexpr const char* kRandomFile = "_____RAN.ZZZ";
constexpr int kBlocks = 1024;
constexpr int kBlockSize = 128;

// Factors beyond this size can only come from a damaged check file.
constexpr double kFactorLimit = 1000.0;

FreeSpaceSource g_free_source;

// The directory that the prefix `path` puts its files in: everything up to
// its last separator or drive colon, or the current directory.
std::string PrefixDirectory(const std::string& path) {
  std::string::size_type cut = path.find_last_of("\\/:");
  if (cut == std::string::npos) return "";
  return path.substr(0, cut + 1);
}

// Free space as the file system reports it once written data have reached
// the disk.
std::int64_t MeasureFree(const std::string& path) {
  dos::sync_fs(PrefixDirectory(path));
  return DiskFreeBytes(path);
}

// Removes a test file; true when it is gone (also when there was none).
bool remove_test_file(const std::string& file) {
  const int rc = dos::remove(file);
  return rc == dos::kOk || rc == dos::kErrFileNotFound || rc == dos::kErrPathNotFound;
}

int MakeTestFile(int mode, const std::string& path, const char* name, bool random) {
  std::string file = path + name;
  if (mode == 1) {
    remove_test_file(file);
    return 1;
  }
  if (mode != 0) return 1;
  // The test file is made anew and never through a link: a link of its
  // name would have another file overwritten, then left cut to zeros.
  dos::remove(file);
  dos::Handle h;
  if (dos::create_private(file, &h) != dos::kOk) return 0;
  unsigned char block[kBlockSize] = {};
  for (int b = 0; b < kBlocks; ++b) {
    if (random)
      for (unsigned char& c : block) c = static_cast<unsigned char>(dos::rand() & 0xff);
    std::size_t put = 0;
    if (dos::write(h, block, sizeof block, &put) != dos::kOk || put != sizeof block) {
      dos::close(h);
      dos::remove(file);
      return 0;
    }
  }
  // the space is taken only once the data are on the disk
  int flushed = dos::flush(h);
  if (dos::close(h) != dos::kOk || flushed != dos::kOk) {
    dos::remove(file);
    return 0;
  }
  return 1;
}

bool SaneFactor(double k) { return std::isfinite(k) && std::fabs(k) <= kFactorLimit; }

// Factors a calibration can have measured: the random file cannot be stored
// in less than nothing, so the space both files and the random file take is
// above zero, and what their removal leaves taken is not below zero.
bool measurable_factors(const DiskFactors& k) { return k.k0 > 0 && k.k1 > 0 && k.k2 >= 0 && k.k3 >= 0; }

// A size times a factor, truncated toward zero and kept within 64 bits.
std::int64_t Truncate(long double v) {
  constexpr long double kMax = static_cast<long double>(std::numeric_limits<std::int64_t>::max());
  if (v >= kMax) return std::numeric_limits<std::int64_t>::max();
  if (v <= -kMax) return -std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(v);
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return r;
}

std::int64_t ParseSize(const char* text) {
  // as atol: leading blanks and a sign, text that is no number reads as 0
  return std::strtoll(text, nullptr, 10);
}

}  // namespace

void SetFreeSpaceSource(FreeSpaceSource source) { g_free_source = std::move(source); }

std::int64_t DiskFreeBytes(const std::string& path) {
  std::string dir = PrefixDirectory(path);
  if (g_free_source) return g_free_source(dir);
  std::uint64_t bytes = 0;
  if (dos::free_space(dir, &bytes) != dos::kOk) return -1;
  if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(bytes);
}

int MakeZeroTestFile(int mode, const std::string& path) { return MakeTestFile(mode, path, kZeroFile, false); }

int MakeRandomTestFile(int mode, const std::string& path) {
  return MakeTestFile(mode, path, kRandomFile, true);
}

int CalibrateDisk(const std::string& path) {
  // Test files a killed run left behind hold space that their removal below
  // would give back: measured with them in place, the files would seem to
  // take nothing. They go before the first reading.
  if (!remove_test_file(path + kZeroFile) || !remove_test_file(path + kRandomFile)) return 1;
  std::int64_t f0 = MeasureFree(path);
  if (!MakeZeroTestFile(0, path)) return 1;
  std::int64_t f1 = MeasureFree(path);
  if (!MakeRandomTestFile(0, path)) {
    remove_test_file(path + kZeroFile);
    return 1;
  }
  std::int64_t f2 = MeasureFree(path);
  const bool zero_gone = remove_test_file(path + kZeroFile);
  std::int64_t f3 = MeasureFree(path);
  const bool random_gone = remove_test_file(path + kRandomFile);
  std::int64_t f4 = MeasureFree(path);

  // A test file that stays would make the readings after it meaningless.
  if (!zero_gone || !random_gone) return 1;
  if (f0 < 0 || f1 < 0 || f2 < 0 || f3 < 0 || f4 < 0) return 1;
  if (!(f1 <= f0 && f2 <= f1 && f3 >= f2 && f4 >= f3)) return 1;

  constexpr double kPerBoth = 3.814697265625e-06;  // 1 / 262,144
  constexpr double kPerOne = 7.62939453125e-06;    // 1 / 131,072
  DiskFactors measured;
  measured.k0 = static_cast<double>(f0 - f2) * kPerBoth;
  measured.k1 = static_cast<double>(f1 - f2) * kPerOne;
  measured.k2 = static_cast<double>(f0 - f4) * kPerBoth;
  measured.k3 = static_cast<double>((f1 - f2) + (f3 - f4)) * kPerOne;
  if (!measurable_factors(measured)) return 1;
  disk_factors = measured;
  return 0;
}

int LoadDiskFactors(const std::string& path, std::string* err) {
  std::string name = path + kCheckFile;
  std::string text;
  if (dos::read_file(name, &text) != dos::kOk) {
    // A failed calibration has measured nothing: the factors keep their
    // values for this run and no check file is stored, so that the next run
    // measures again instead of trusting them for good.
    if (CalibrateDisk(path) != 0) {
      if (err)
        *err += dos::format(
            "diskcheck: cannot measure the space files take in \"%s\"; the default factors are used\n",
            path.c_str());
      return 0;
    }
    std::string line = dos::format("%8.3lf %8.3lf %8.3lf %8.3lf\n", disk_factors.k0, disk_factors.k1,
                                   disk_factors.k2, disk_factors.k3);
    // A half-written check file would be trusted by every later run: the
    // line is written under a work name and renamed once it is whole, so
    // that a run that fails or is killed leaves no check file.
    const std::string work = path + kCheckWorkFile;
    dos::Handle h;
    if (dos::create(work, &h) == dos::kOk) {
      const bool written = dos::text_write(h, line) == dos::kOk;
      if (dos::close(h) != dos::kOk || !written || dos::rename_synced(work, name) != dos::kOk)
        dos::remove(work);
    }
    return 0;
  }
  DiskFactors read;
  int n = std::sscanf(text.c_str(), "%lf %lf %lf %lf", &read.k0, &read.k1, &read.k2, &read.k3);
  // Factors no calibration can have measured (an earlier version stored
  // such after a kill) are as damaged as a short line.
  if (n < 4 || !SaneFactor(read.k0) || !SaneFactor(read.k1) || !SaneFactor(read.k2) || !SaneFactor(read.k3) ||
      !measurable_factors(read))
    read = DiskFactors{};  // neutral for this run; the file is left as it is
  disk_factors = read;
  return 0;
}

int CheckDiskSpace(const std::string& path, std::int64_t size1, std::int64_t size2, std::int64_t size3,
                   std::int64_t size4, std::string* out, std::string* err) {
  std::int64_t free = DiskFreeBytes(path);
  if (free < 0) {
    // an unreadable drive has no room
    free = 0;
    if (err) *err += dos::format("diskcheck: cannot read the free space of \"%s\"\n", path.c_str());
  }
  std::int64_t adjusted = Truncate(static_cast<long double>(size1) * disk_factors.k0);
  adjusted = Truncate(adjusted + static_cast<long double>(size2) * disk_factors.k1);
  adjusted = Truncate(adjusted + static_cast<long double>(size3) * disk_factors.k2);
  adjusted = Truncate(adjusted + static_cast<long double>(size4) * disk_factors.k3);
  // Sizes given below zero need no room: no need is shown or compared
  // below zero.
  adjusted = std::max<std::int64_t>(adjusted, 0);
  const std::int64_t needed = std::max<std::int64_t>(SaturatingAdd(size1, size2), 0);
  *out += dos::format(
      "         Disk Space Needed: %10lld\nAdjusted Disk Space Needed: %10lld\n"
      "      Disk Space Available: %10lld\n",
      static_cast<long long>(needed), static_cast<long long>(adjusted), static_cast<long long>(free));
  return adjusted > free ? 1 : 0;
}

int DiskcheckMain(int argc, const char* const* argv, std::string* out, std::string* err) {
  std::string path = argc > 1 ? argv[1] : "";
  if (!path.empty() && path.back() == '.')
    path += '\\';
  else if (path.size() == 1 && !dos::is_sep(path[0]))
    path += ':';  // a drive letter becomes a drive; a lone separator is the root
  std::int64_t size[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i)
    if (argc > i + 2) size[i] = ParseSize(argv[i + 2]);
  if (size[0] == 0) size[0] = 1048576;
  if (size[3] == 0) size[3] = size[0] / 8;

  LoadDiskFactors(path, err);
  return CheckDiskSpace(path, size[0], size[1], size[2], size[3], out, err);
}

}  // namespace diskcheck
