/*
 * Drives the -COMM mode with hand-made command lines and checks its return value, its console text
 * and the bytes left in the stored record. A typical test stores a patterned record, keeps a copy
 * as the expectation, runs the mode, edits the copy with expect_field and compares the whole
 * record, so a stray byte outside the changed field also fails. The fixture's console text is
 * replaced by each run and has to be checked before the next one. One test calls ShowCommConfig
 * directly, without a database.
 */
#include "deltas/modes/comm_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deltas/modes/comm_settings_layout.h"
#include "deltas/modes/tests/modes_test_support.h"

namespace {

using modestest::kConfigHeader;

// Compared as one exact string, so a change to the wording, the line order or the spaces before a
// line end in the mode's usage text must be repeated here.
constexpr const char* kUsage =
    "Comm Configuration Update Options \n"
    "-DISPLAY - Display Current Settings Only- No Updates Done\n"
    "-Mxxxx - Modem Init String\n"
    "-Rxxxx - Route Code String\n"
    "-Cxxxx - Conecting Message\n";

// A payload with three set texts, the bytes between and after them patterned.
std::vector<std::uint8_t> comm_payload(const std::string& modem, const std::string& route,
                                       const std::string& connect) {
  std::vector<std::uint8_t> p = modestest::pattern_payload();
  // Clears the whole field before copying, which supplies the ending zero and removes the pattern
  // from the unused part. The text must be shorter than size: a text of exactly size characters
  // leaves no zero, and a longer one spills into what follows.
  auto put = [&](std::size_t off, std::size_t size, const std::string& text) {
    std::memset(p.data() + off, 0, size);
    std::memcpy(p.data() + off, text.data(), text.size());
  };
  put(deltas::comm::kModemOff, deltas::comm::kModemSize, modem);
  put(deltas::comm::kRouteOff, deltas::comm::kRouteSize, route);
  put(deltas::comm::kConnectOff, deltas::comm::kConnectSize, connect);
  return p;
}

// The record expected after a field of the stored record got a new text:
// the text, zero-filled to the end of the field.
void expect_field(std::vector<std::uint8_t>* record, std::size_t off, std::size_t size,
                  const std::string& text) {
  // The copy holds a whole record, so the 44-byte header is added to the payload offset: the route
  // field at 110 starts at record byte 154.
  std::uint8_t* f = record->data() + kConfigHeader + off;
  std::memset(f, 0, size);
  std::memcpy(f, text.data(), text.size());
}

class CommSettingsTest : public modestest::ModesTest {
 protected:
  int comm(std::vector<const char*> args) { return run(deltas::ProcessCommConfig, std::move(args)); }
  void store_default() { store_config(deltas::comm::kKind, comm_payload("AT&F", "ROUTE7", "HELLO")); }
};

// Two arguments leave nothing after -COMM, so the mode returns before it looks for a record; that
// is why none is stored here.
TEST_F(CommSettingsTest, AloneShowsTheFiveUsageLines) {
  EXPECT_EQ(comm({"deltas", "-COMM"}), 0);
  EXPECT_EQ(console, kUsage);
  EXPECT_EQ(config_count(), 0);
}

TEST_F(CommSettingsTest, MissingRecordIsReportedAndNothingIsMade) {
  // The search key includes the kind, so a record of kind 1 must not be taken for the settings
  // record of kind 1006.
  store_config(1, modestest::pattern_payload());  // another kind
  EXPECT_EQ(comm({"deltas", "-COMM", "-MATZ"}), 0);
  EXPECT_EQ(console, "Comm Config Record Not Found\n");
  EXPECT_EQ(config_count(), 1);
  EXPECT_TRUE(errors.empty());
}

TEST_F(CommSettingsTest, DisplayPrintsTheSettingsAndChangesNothing) {
  store_default();
  std::vector<std::uint8_t> before = stored_config(deltas::comm::kKind);
  // -MATZ stands before -display on purpose: the mode looks through all its arguments for -DISPLAY
  // before it applies any setting, so the position of the option does not matter.
  EXPECT_EQ(comm({"deltas", "-COMM", "-MATZ", "-display", "-RNEW"}), 0);
  EXPECT_EQ(console,
            "Modem Init        :AT&F \n"
            "Network Route     :ROUTE7 \n"
            "Connect Msg       :HELLO \n");
  EXPECT_EQ(stored_config(deltas::comm::kKind), before);
}

TEST_F(CommSettingsTest, ModemAndRouteChangeInPlace) {
  store_default();
  std::vector<std::uint8_t> expected = stored_config(deltas::comm::kKind);
  // stored_config returns an empty vector when it finds no record, and expect_field would then
  // write outside it; the test has to stop here in that case.
  ASSERT_EQ(expected.size(), modestest::kConfigRecordLength);
  EXPECT_EQ(comm({"deltas", "-COMM", "-MATZ", "-RNET01"}), 1);
  EXPECT_EQ(console, "");
  expect_field(&expected, deltas::comm::kModemOff, deltas::comm::kModemSize, "ATZ");
  expect_field(&expected, deltas::comm::kRouteOff, deltas::comm::kRouteSize, "NET01");
  EXPECT_EQ(stored_config(deltas::comm::kKind), expected);
  EXPECT_EQ(config_count(), 1);
  EXPECT_TRUE(errors.empty());
}

struct LengthCase {
  const char* option;
  // Characters typed after the option, against those expected in the field: kept is the smaller of
  // given and size - 1, as one byte belongs to the ending zero. For -R with 45 given and a size of
  // 41, 40 are kept.
  std::size_t given;
  std::size_t kept;
  std::size_t off;
  std::size_t size;
};

TEST_F(CommSettingsTest, LongValuesKeepTheirFirstCharacters) {
  using namespace deltas::comm;
  // Covers values over, exactly at and under the limit, in both letter cases. The empty -m follows
  // a full 50-character value, so it also shows that an option without text clears the field to
  // its last byte.
  const LengthCase cases[] = {
      {"-M", 60, 50, kModemOff, kModemSize},     {"-M", 50, 50, kModemOff, kModemSize},
      {"-m", 0, 0, kModemOff, kModemSize},       {"-R", 45, 40, kRouteOff, kRouteSize},
      {"-R", 40, 40, kRouteOff, kRouteSize},     {"-C", 300, 20, kConnectOff, kConnectSize},
      {"-c", 20, 20, kConnectOff, kConnectSize}, {"-C", 1, 1, kConnectOff, kConnectSize},
  };
  store_default();
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + std::to_string(c.given));
    std::string value;
    for (std::size_t i = 0; i < c.given; ++i) value += static_cast<char>('a' + i % 26);
    std::string arg = c.option + value;
    // Read again for each case, because the cases share one record and each starts from what the
    // one before it left.
    std::vector<std::uint8_t> expected = stored_config(kKind);
    EXPECT_EQ(comm({"deltas", "-COMM", arg.c_str()}), 1);
    expect_field(&expected, c.off, c.size, value.substr(0, c.kept));
    EXPECT_EQ(stored_config(kKind), expected);
  }
}

TEST_F(CommSettingsTest, LastOfARepeatedOptionWinsAndOthersAreIgnored) {
  store_default();
  std::vector<std::uint8_t> expected = stored_config(deltas::comm::kKind);
  // Settings are applied from left to right, so SECOND overwrites first. The arguments between
  // them begin with none of the three option prefixes and are skipped.
  EXPECT_EQ(comm({"deltas", "-COMM", "-Cfirst", "-quiet", "xyz", "-cSECOND"}), 1);
  expect_field(&expected, deltas::comm::kConnectOff, deltas::comm::kConnectSize, "SECOND");
  EXPECT_EQ(stored_config(deltas::comm::kKind), expected);
}

TEST_F(CommSettingsTest, NoSettingNamedWritesNothingAndSucceeds) {
  store_default();
  std::vector<std::uint8_t> before = stored_config(deltas::comm::kKind);
  // A third argument is enough to get past the usage text, but -term names no setting, so the
  // write is skipped and the result stays 1.
  EXPECT_EQ(comm({"deltas", "-COMM", "-term"}), 1);
  EXPECT_EQ(console, "");
  EXPECT_EQ(stored_config(deltas::comm::kKind), before);
}

// The option handler's own options may stand before -COMM; they are neither
// settings nor a reason for the usage text.
TEST_F(CommSettingsTest, OptionsBeforeTheModeAreNotSettings) {
  store_default();
  std::vector<std::uint8_t> expected = stored_config(deltas::comm::kKind);
  // Here the mode's own arguments start at index 3, which equals argc. Were they read from index
  // 2, -COMM itself would pass for -C and store OMM as the connect message.
  EXPECT_EQ(comm({"deltas", "-term", "-COMM"}), 0);
  EXPECT_EQ(console, kUsage);
  EXPECT_EQ(comm({"deltas", "-quiet", "-comm", "-RWEST"}), 1);
  expect_field(&expected, deltas::comm::kRouteOff, deltas::comm::kRouteSize, "WEST");
  EXPECT_EQ(stored_config(deltas::comm::kKind), expected);
  // The arguments from -COMM on serve as well.
  EXPECT_EQ(comm({"-COMM", "-MATDT"}), 1);
  // The expectation still carries WEST from the run before, so this also checks that a modem
  // change leaves the route alone.
  expect_field(&expected, deltas::comm::kModemOff, deltas::comm::kModemSize, "ATDT");
  EXPECT_EQ(stored_config(deltas::comm::kKind), expected);
}

TEST_F(CommSettingsTest, UnterminatedFieldsShowUpToTheirLimit) {
  // The pattern contains no zero byte, and the connect field starts right where the route field
  // ends, so a read past a field's limit would show up as extra characters.
  std::vector<std::uint8_t> p = modestest::pattern_payload();
  std::memset(p.data() + deltas::comm::kModemOff, 'M', deltas::comm::kModemSize);
  std::memset(p.data() + deltas::comm::kRouteOff, 'R', deltas::comm::kRouteSize);
  std::memset(p.data() + deltas::comm::kConnectOff, 'C', deltas::comm::kConnectSize);
  testing::internal::CaptureStdout();
  deltas::ShowCommConfig(p.data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Modem Init        :" + std::string(50, 'M') + " \nNetwork Route     :" + std::string(40, 'R') +
                " \nConnect Msg       :" + std::string(20, 'C') + " \n");
}

}  // namespace

namespace {

// A schema whose class-5100 record is too short for the three settings: the
// mode refuses it instead of writing past the object's data.
TEST_F(CommSettingsTest, ARecordTooShortForTheSettingsIsRefused) {
  std::vector<sampleschema::SampleClass> all = sampleschema::sample_classes();
  for (sampleschema::SampleClass& c : all) {
    if (c.record.cls != modestest::kConfigClass) continue;
    // The settings need 44 + 172 = 216 bytes, so 200 is too short; the connect field, at record
    // bytes 195 to 215, is the one that does not fit.
    c.record.record_length = 200;
    std::erase_if(c.attributes, [](const dblib::RawAttributeRecord& a) { return a.id == 5; });
  }
  // Must come before the record is stored, since the restart removes the existing class file.
  restart_on(all);

  std::vector<std::uint8_t> payload = comm_payload("AT", "R", "C");
  // store_config copies the payload it is given up to 620 bytes, so it is cut to the 156 bytes
  // that a 200-byte record has after its header.
  payload.resize(200 - kConfigHeader);
  store_config(deltas::comm::kKind, payload);
  // Looked up by hand, because stored_config copies 664 bytes and would read past this shorter
  // record.
  dblib::ObjectNumber n = dblib::DMFind(modestest::kConfigClass, modestest::kConfigClass,
                                        {"         ", int{deltas::comm::kKind}, "", 0});
  ASSERT_NE(n, dblib::kNoObject);
  std::uint8_t* stored = dblib::DMObjectData(n);
  ASSERT_NE(stored, nullptr);
  std::vector<std::uint8_t> before(stored, stored + 200);
  dblib::DMUnlockObject(n);
  dblib::DMRelease(n);

  // -MATZ alone would fit into the short record, yet it must not be stored either: the length is
  // checked once, before any option is applied.
  EXPECT_EQ(comm({"deltas", "-COMM", "-MATZ", "-CCONNECT"}), 0);
  EXPECT_EQ(console, "Comm Config Record Too Short\n");
  n = dblib::DMFind(modestest::kConfigClass, modestest::kConfigClass,
                    {"         ", int{deltas::comm::kKind}, "", 0});
  ASSERT_NE(n, dblib::kNoObject);
  std::uint8_t* rec = dblib::DMObjectData(n);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(rec, rec + 200), before);
  dblib::DMUnlockObject(n);
  dblib::DMRelease(n);
}

}  // namespace
