// The option test of the command line.
#include <gtest/gtest.h>

#include "deltas/core/options.h"

#include <vector>

using deltas::OptionIs;

// The last number is how many characters count. "-unflX" matches "-unflat" at 5 because both begin
// "-unfl", while "-unfxx" already differs at its fifth character. An argument shorter than the
// count fails, as "-lo" and "" do against "-log" at 4.
TEST(OptionIs, PrefixOfNCharactersWithoutCase) {
  struct {
    const char* arg;
    const char* name;
    int n;
    bool match;
  } const cases[] = {
      {"-quiet", "-quiet", 6, true},
      {"-QUIET", "-quiet", 6, true},
      {"-quietly", "-quiet", 6, true},
      {"-quie", "-quiet", 6, false},
      {"-unfla", "-unflat", 5, true},
      {"-unflX", "-unflat", 5, true},
      {"-unfxx", "-unflat", 5, false},
      {"-logfile", "-log", 4, true},
      {"-lo", "-log", 4, false},
      {"-nolog", "-log", 4, false},
      {"-TRESDBDATE", "-TRESDBDATE", 10, true},
      {"-tresdbdatx", "-TRESDBDATE", 10, true},
      {"-term", "-term", 5, true},
      {"-terminate", "-term", 5, true},
      {"-stdout", "-stop", 5, false},
      {"", "-log", 4, false},
  };
  for (const auto& c : cases) EXPECT_EQ(OptionIs(c.arg, c.name, c.n), c.match) << c.arg << " " << c.name;
  // A null argument has to answer false, not be read as text.
  EXPECT_FALSE(OptionIs(nullptr, "-log", 4));
}

#include "dblib/flat/flat_file.h"
#include "deltas/core/delta_process.h"
#include "deltas/core/startup.h"

namespace {

// Puts a program name in front, so that ScanOptions gets the argument array in the form main does.
int Scan(std::vector<const char*> args) {
  args.insert(args.begin(), "deltas");
  return deltas::ScanOptions(static_cast<int>(args.size()), args.data());
}

TEST(ScanOptions, SettingsInCommandLineOrder) {
  deltas::program_state() = {};
  deltas::reset_delta_run_state();
  dblib::reset_flat_files();
  // The "-1" after 3070 begins with a dash but has to be taken as an operand of "-unfl".
  EXPECT_EQ(Scan({"-quiet", "-QUIETLY", "-trace", "-flat", "3100", "0", "-unfl", "3070", "-1", "-terminal"}),
            deltas::kOptionsDone);
  EXPECT_EQ(deltas::delta_run_state().quiet, 0);  // toggled twice
  EXPECT_EQ(deltas::program_state().trace, 1);
  EXPECT_TRUE(deltas::program_state().terminate);
  EXPECT_NE(dblib::IsFlatClass(3100, 0), 0);
  // Operands are consumed: "0" after -flat was not read as an option, and
  // the next pass looks at the argument after them.
  EXPECT_EQ(Scan({"-notrace", "-quiet"}), deltas::kOptionsDone);
  // No reset came between the two scans, so "-notrace" clears the trace set by the first and
  // "-quiet" toggles 0 to 1.
  EXPECT_EQ(deltas::program_state().trace, 0);
  EXPECT_EQ(deltas::delta_run_state().quiet, 1);
  dblib::reset_flat_files();
}

TEST(ScanOptions, AModeEndsTheScan) {
  deltas::program_state() = {};
  deltas::reset_delta_run_state();
  testing::internal::CaptureStdout();
  // The mode stops the scan, so the "-quiet" behind it must not toggle anything.
  EXPECT_EQ(Scan({"-COMM", "-quiet"}), deltas::kOptionsDone);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(deltas::program_state().mode_done);
  EXPECT_EQ(deltas::delta_run_state().quiet, 0);
}

}  // namespace
