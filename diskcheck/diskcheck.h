// diskcheck: does data of given sizes fit on the drive of a target path?
//
// The sizes are weighted by four factors measured once per directory with
// two test files and kept in VANTOSK.CHK there. All byte counts are 64-bit:
// today's disks overflow the 32-bit counts of the DOS original.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace diskcheck {

struct DiskFactors {
  double k0 = 1.0, k1 = 1.0, k2 = 0.0, k3 = 0.0;
};

// The program-wide factors.
extern DiskFactors disk_factors;

// Free bytes of the path's drive, or -1 when they cannot be read.
std::int64_t DiskFreeBytes(const std::string& path);

// Replaces the free-space reading (tests); an empty function restores it.
using FreeSpaceSource = std::function<std::int64_t(const std::string& dir)>;
void SetFreeSpaceSource(FreeSpaceSource source);

// mode 0 creates the test file (1 when all blocks were written, else 0),
// mode 1 deletes it; any other mode does nothing. Both give 1 then.
int MakeZeroTestFile(int mode, const std::string& path);
int MakeRandomTestFile(int mode, const std::string& path);

// 0 when the factors were measured, else 1 and the factors stay as they
// were: a test file that cannot be written or removed, readings that
// contradict each other, or factors no drive can give (the files taking no
// space, or more given back than they took).
int CalibrateDisk(const std::string& path);
// Reads the factors of the check file, or calibrates and stores them; a
// failed calibration stores nothing and says so in *err. Always 0.
int LoadDiskFactors(const std::string& path, std::string* err = nullptr);

// Appends the three output lines to *out; 1 when the adjusted need exceeds
// the free space, else 0. A drive whose free space cannot be read has none,
// and a line saying so goes to *err.
int CheckDiskSpace(const std::string& path, std::int64_t size1, std::int64_t size2, std::int64_t size3,
                   std::int64_t size4, std::string* out, std::string* err = nullptr);

// The whole program: its output lines go to *out, a note on a failure that
// the lines do not show goes to *err; the result is the exit code.
int DiskcheckMain(int argc, const char* const* argv, std::string* out, std::string* err);

}  // namespace diskcheck
