/*
 * Drives the RESDBDATE mode through its command line and compares the stored class-5100 record
 * with one built by hand, byte for byte. Expected payloads start from the written-out defaults,
 * receive the date and year of one database, and are then wrapped in the record header. Most tests
 * therefore check the return value, the console text and the stored record together. The fixture
 * supplies a scratch database, so a test that needs an existing record has to store it first. A
 * few tests call the init, read and update functions directly.
 */
#include "deltas/modes/research_dates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dblib/dates/day_number.h"
#include "deltas/modes/research_dates_layout.h"
#include "deltas/modes/tests/modes_test_support.h"
#include "platform/dos/le_bytes.h"

namespace {

using modestest::kConfigHeader;
using modestest::kConfigRecordLength;
namespace resdb = deltas::resdb;

// Compared exactly, including the blank at the start and those before some line ends, so a change
// to the printed help must be repeated here.
constexpr const char* kUsage =
    " DELTAS -TRESDBDATE -IResDbIndex -Dmm/dd/yy -Yyyyy\n"
    "-T - Type : RESDBDATE \n"
    "-I - Index to DB : STOCK, BOND, NEWS, CDMM, FUND \n"
    "-D - Date of Database: mm/dd/yy \n"
    "-Y - Current Year: yyyy\n";

// The default payload, written out byte by byte from the record's layout.
std::vector<std::uint8_t> default_payload() {
  // The zero fill covers two runs of fifteen 32-bit slots, dates at 0 to 59 and years at 60 to
  // 119, and also everything after byte 179.
  std::vector<std::uint8_t> p(resdb::kSize, 0);
  for (std::size_t i = 120; i < 150; ++i) p[i] = 0xFF;
  const int values[15] = {105, 107, 105, 107, 125, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
  // Fifteen 16-bit values take bytes 150 to 179; the last one (k = 14) lands at 178.
  for (int k = 0; k < 15; ++k) le::put_i16(p.data() + 150 + 2 * k, static_cast<std::int16_t>(values[k]));
  return p;
}

// The whole stored record the dates mode writes for a payload.
std::vector<std::uint8_t> dates_record(const std::vector<std::uint8_t>& payload) {
  // Starting from zeros also gives the terminator at byte 9, the empty name at 12, part 0 at 42
  // and the unused tail behind the payload.
  std::vector<std::uint8_t> r(kConfigRecordLength, 0);
  std::memset(r.data(), ' ', 9);
  le::put_i16(r.data() + 10, 1);
  std::memcpy(r.data() + kConfigHeader, payload.data(), resdb::kSize);
  return r;
}

// Dates and years are parallel arrays: entry 4 has its date at payload byte 16 and its year at 76.
void set_entry(std::vector<std::uint8_t>* payload, int k, std::int32_t date, std::int32_t year) {
  le::put_i32(payload->data() + 4 * k, date);
  le::put_i32(payload->data() + 60 + 4 * k, year);
}

class ResearchDatesTest : public modestest::ModesTest {
 protected:
  int dates(std::vector<const char*> args) { return run(deltas::ProcessResDbDate, std::move(args)); }
};

TEST_F(ResearchDatesTest, DefaultsFollowTheLayout) {
  std::uint8_t buffer[resdb::kSize];
  // The non-zero fill exposes any byte the initialiser leaves untouched, zero bytes of the layout
  // included.
  std::memset(buffer, 0x5A, sizeof buffer);
  deltas::InitResDbDates(buffer);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + resdb::kSize), default_payload());
}

TEST_F(ResearchDatesTest, FirstWriteMakesTheRecordWithDefaults) {
  EXPECT_EQ(dates({"deltas", "-TRESDBDATE", "-ISTOCK", "-D01/15/95", "-Y1995"}), 1);
  EXPECT_EQ(console, "");
  std::vector<std::uint8_t> payload = default_payload();
  set_entry(&payload, 0, dblib::day_number(1, 15, 1995), 1995);
  EXPECT_EQ(stored_config(1), dates_record(payload));
  EXPECT_EQ(config_count(), 1);
  // The only report: the class file did not exist yet and was made.
  for (const auto& e : errors) EXPECT_EQ(e.code, 100) << e.routine;
}

TEST_F(ResearchDatesTest, EveryDatabaseByItsName) {
  struct Case {
    const char* option;
    int index;
  };
  // Names match in any letter case, and a longer word that begins with one, such as "stocks",
  // still selects it; the usage test shows that the shortened "STO" does not.
  const Case cases[] = {{"-ISTOCK", 0}, {"-ifund", 1}, {"-IBond", 2},
                        {"-ICDMM", 3},  {"-INEWS", 4}, {"-Istocks", 0}};
  // Shared by all the cases: each run must add its entry and keep the earlier ones. The last case
  // writes slot 0 again, replacing year 1991 with 1996.
  std::vector<std::uint8_t> payload = default_payload();
  int year = 1990;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    std::string y = "-Y" + std::to_string(++year);
    EXPECT_EQ(dates({"deltas", "-tresdbdate", c.option, "-d12/31/94", y.c_str()}), 1);
    set_entry(&payload, c.index, dblib::day_number(12, 31, 1994), year);
    EXPECT_EQ(stored_config(1), dates_record(payload));
  }
  EXPECT_EQ(config_count(), 1);
}

// A stored record keeps everything but the one entry (within the 380 bytes
// the record holds for this program).
TEST_F(ResearchDatesTest, AStoredRecordKeepsItsOtherEntries) {
  // Limited to the program's own size, because the expected record has zeros behind the payload;
  // the full 620-byte pattern would not compare equal.
  std::vector<std::uint8_t> stored = modestest::pattern_payload(resdb::kSize);
  store_config(1, stored);
  EXPECT_EQ(dates({"deltas", "-TRESDBDATE", "-INEWS", "-D02/29/96", "-Y1996"}), 1);
  set_entry(&stored, 4, dblib::day_number(2, 29, 1996), 1996);
  EXPECT_EQ(stored_config(1), dates_record(stored));

  std::uint8_t buffer[resdb::kSize];
  EXPECT_EQ(deltas::ReadResDbDates(buffer), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + resdb::kSize), stored);
}

TEST_F(ResearchDatesTest, UsageErrorsWriteNothing) {
  struct Case {
    std::vector<const char*> args;
    std::string message;
  };
  // An empty message stands for a missing option, which is answered with the usage text alone.
  const std::vector<Case> cases = {
      {{"deltas", "-TRESDBDATE", "-ISTOCK", "-D01/15/95"}, ""},
      {{"deltas", "-TRESDBDATE", "-D01/15/95", "-Y1995"}, ""},
      {{"deltas", "-TRESDBDATE", "-ISTOCK", "-D1/5/95", "-Y1995"}, "Date is MMDDYY\n"},
      {{"deltas", "-TRESDBDATE", "-ISTOCK", "-D01/15/1995", "-Y1995"}, "Date is MMDDYY\n"},
      {{"deltas", "-TRESDBDATE", "-IMUNI", "-D01/15/95", "-Y1995"}, "Invalid Res DB Type\n"},
      {{"deltas", "-TRESDBDATE", "-ISTO", "-D01/15/95", "-Y1995"}, "Invalid Res DB Type\n"},
      {{"deltas", "-TRESDBX", "-ISTOCK", "-D01/15/95", "-Y1995"}, "Invalid Type\n"},
      // Scanning stops at the first fault: the bad date after it is not read.
      {{"deltas", "-TRESDBDATE", "-IMUNI", "-D1/5/95", "-Y1995"}, "Invalid Res DB Type\n"},
      {{"deltas", "-TRESDBDATE", "-ISTOCK", "-D01/15/95", "-Y"}, "Year is YYYY\n"},
      {{"deltas", "-TRESDBDATE", "-ISTOCK", "-D01/15/95", "-Y19x5"}, "Year is YYYY\n"},
      {{"deltas", "-TRESDBDATE", "-ISTOCK", "-D01/15/95", "-Y-1"}, "Year is YYYY\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 2 ? std::string(c.args[2]) + " " + c.args[3] : "");
    EXPECT_EQ(dates(c.args), 0);
    EXPECT_EQ(console, c.message + kUsage);
  }
  EXPECT_EQ(config_count(), 0);
}

// Dates that name no day are refused rather than stored as another day;
// 00/00/yy is the record's own "no date".
TEST_F(ResearchDatesTest, DatesAreDaysOfTheCalendar) {
  struct Case {
    const char* option;
    dblib::DayNumber stored;  // -1: refused
  };
  // A two-digit year falls in the 1900s, so 00 gives 1900, and the last case shows that dashes are
  // accepted as separators.
  const Case cases[] = {
      {"-D13/01/95", -1},
      {"-D00/15/95", -1},
      {"-D02/29/95", -1},
      {"-D04/31/95", -1},
      {"-Dab/cd/ef", -1},
      {"-D01/00/95", -1},
      {"-D00/00/95", 0},
      {"-D02/28/95", dblib::day_number(2, 28, 1995)},
      {"-D03-15-00", dblib::day_number(3, 15, 1900)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    int result = dates({"deltas", "-TRESDBDATE", "-IBOND", c.option, "-Y1995"});
    if (c.stored < 0) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(console, std::string("Date is MMDDYY\n") + kUsage);
      continue;
    }
    EXPECT_EQ(result, 1);
    std::vector<std::uint8_t> record = stored_config(1);
    ASSERT_EQ(record.size(), kConfigRecordLength);
    // BOND is entry 2, so its date lies 4 x 2 = 8 bytes into the payload.
    EXPECT_EQ(le::get_i32(record.data() + kConfigHeader + 8), c.stored);
  }
}

// -term is meant to follow the mode's option, and -trace may stand beside
// it: neither is taken for a wrong type.
TEST_F(ResearchDatesTest, TheProgramsOwnOptionsMayStandBeside) {
  EXPECT_EQ(dates({"deltas", "-trace", "-TRESDBDATE", "-ICDMM", "-D06/30/95", "-Y1995", "-TERM", "-quiet"}),
            1);
  EXPECT_EQ(console, "");
  std::vector<std::uint8_t> payload = default_payload();
  set_entry(&payload, 3, dblib::day_number(6, 30, 1995), 1995);
  EXPECT_EQ(stored_config(1), dates_record(payload));
}

TEST_F(ResearchDatesTest, ARepeatedOptionCountsOnceAndTheLastValueWins) {
  EXPECT_EQ(dates({"deltas", "-TRESDBDATE", "-Y1990", "-IFUND", "-D01/01/90", "-Y1991", "-TRESDBDATE"}), 1);
  std::vector<std::uint8_t> payload = default_payload();
  set_entry(&payload, 1, dblib::day_number(1, 1, 1990), 1991);
  EXPECT_EQ(stored_config(1), dates_record(payload));
  // Four options, one of them twice, are still one short.
  EXPECT_EQ(dates({"deltas", "-TRESDBDATE", "-Y1990", "-Y1991", "-D01/01/90"}), 0);
  // Each run replaces the captured text, so this sees only the second command.
  EXPECT_EQ(console, kUsage);
}

TEST_F(ResearchDatesTest, UpdateRefusesAnIndexOutsideTheFiveDatabases) {
  // 14 would still fit the fifteen slots of the layout; it is refused because only entries 0 to 4
  // belong to databases.
  for (int index : {-1, 5, 14}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(deltas::UpdateResDbDates(0, index, 700000, 1995), 0);
  }
  EXPECT_EQ(config_count(), 0);
  // The same arguments with the highest valid index succeed, which ties the refusals above to the
  // index.
  EXPECT_EQ(deltas::UpdateResDbDates(0, 4, 700000, 1995), 1);
  EXPECT_EQ(config_count(), 1);
}

TEST_F(ResearchDatesTest, ReadingWithoutARecordGivesTheDefaults) {
  // A record of the same class under another kind must not be taken for the dates record, which
  // has kind 1.
  store_config(1006, modestest::pattern_payload());  // the communication record
  std::uint8_t buffer[resdb::kSize];
  std::memset(buffer, 0x33, sizeof buffer);
  // The 0 reports that no record was found, yet the buffer is completely filled and usable.
  EXPECT_EQ(deltas::ReadResDbDates(buffer), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + resdb::kSize), default_payload());
}

}  // namespace

namespace {

// A write the library cannot make (here: the library is no longer in
// service) is said on the console and not answered as success.
TEST_F(ResearchDatesTest, AFailedWriteIsNotReportedAsSuccess) {
  dblib::DMShutdown();
  EXPECT_EQ(dates({"deltas", "-TRESDBDATE", "-ISTOCK", "-D01/15/95", "-Y1995"}), 0);
  // No usage text follows here, which sets a failed write apart from a bad command line although
  // both return 0.
  EXPECT_EQ(console, "Research DB Dates Not Written\n");
}

}  // namespace
