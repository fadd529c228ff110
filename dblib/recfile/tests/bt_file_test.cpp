/*
 * Runs the file layer and its operation wrappers against real files in a scratch directory, under
 * hooks that collect messages, error reports and closed slot numbers. The fixture resets the table
 * before and after each test, and the tests compare return values with the slot fields they read
 * directly through bt_slots. They cover create and lookup, name limits, eviction with the schema
 * file spared, closing and logging, reset, and an absent or stopped record manager. Many
 * expectations depend on slots being handed out lowest free number first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dblib/base/host_hooks.h"
#include "dblib/base/profile.h"
#include "dblib/recfile/bt_file.h"
#include "dblib/recfile/bt_ops.h"
#include "platform/recmgr/recmgr.h"
#include "testsupport/scratch_dir.h"

namespace dblib {
namespace {

// Low byte first: the class 3070, 0x0BFE, would be stored as FE 0B.
void put16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A class-file-like definition: record length 28 (4-byte prefix, then an
// int16 class at 5, an int16 number at 7, a 20-character name at 9).
// key 0: (class, number), two integer segments; key 1: the name, collated,
// duplicates.
std::vector<std::uint8_t> class_def() {
  std::vector<std::uint8_t> b(16 + 3 * 16, 0);
  put16(b, 0, 28);
  put16(b, 2, 2048);
  put16(b, 4, 2);
  put16(b, 10, 0xC4);
  put16(b, 14, 16);
  auto seg = [&](int i, int pos, int len, int flags, int type) {
    // Segment 2 starts at 48, so its type byte lands at 58, inside the 64-byte buffer.
    std::size_t at = 16 + 16 * static_cast<std::size_t>(i);
    put16(b, at, pos);
    put16(b, at + 2, len);
    put16(b, at + 4, flags);
    b[at + 10] = static_cast<std::uint8_t>(type);
  };
  seg(0, 5, 2, 0x112, 1);
  seg(1, 7, 2, 0x102, 1);
  seg(2, 9, 20, 0x123, 0);
  return b;
}

std::string record(int cls, int number, const std::string& name) {
  std::string r(28, '\0');
  r[4] = static_cast<char>(cls & 0xFF);
  r[5] = static_cast<char>(cls >> 8);
  r[6] = static_cast<char>(number & 0xFF);
  r[7] = static_cast<char>(number >> 8);
  // Replaces as many bytes as the name has, so the record stays 28 bytes for names of up to 20
  // characters and the rest of the field stays NUL.
  r.replace(8, name.size(), name);
  return r;
}

// The four bytes at offset 4, class then number, are exactly what the two segments of key 0 cover.
std::string key0(int cls, int number) { return record(cls, number, "").substr(4, 4); }

class BtFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recmgr::set_present(true);
    reset_library_settings();
    set_profile(Profile::Deltas);
    library_settings().log_echo = 1;
    HostHooks h;
    h.DebugMessage = [this](const std::string& t) { messages.push_back(t); };
    h.ProcessError = [this](int code, const char* routine, int flag, const std::string&) {
      errors.push_back(std::to_string(code) + " " + routine + " " + std::to_string(flag));
    };
    set_host_hooks(h);
    set_bt_slot_closed_hook([this](int slot) { closed.push_back(slot); });
    // Must come before bt_init, whose Reset is the first call and so the one that runs the
    // presence check.
    bt_forget_presence_check();
    bt_init();
    // The Reset in bt_init has just reported all seven slots; the tests count only what they cause
    // themselves.
    closed.clear();
  }
  void TearDown() override {
    // Reset runs while the hooks are still set and the scratch directory still exists. The hooks
    // capture this fixture, so they are removed before it is destroyed.
    bt_init();
    set_bt_slot_closed_hook(nullptr);
    set_host_hooks(HostHooks{});
    reset_library_settings();
    set_profile(Profile::Deltas);
  }
  // The file is closed again when this returns, and its slot is free, so a test opens it itself.
  std::string make(const std::string& name) {
    std::string path = dir.file(name);
    std::vector<std::uint8_t> def = class_def();
    EXPECT_EQ(bt_create(path.c_str(), def.data(), def.size()), 0) << name;
    return path;
  }
  // Compares whole messages, so the expected text must match to the last character.
  bool logged(const std::string& text) const {
    for (const std::string& m : messages)
      if (m == text) return true;
    return false;
  }
  testsupport::ScratchDir dir;
  std::vector<std::string> messages, errors;
  std::vector<int> closed;
};

TEST_F(BtFileTest, CreateSendsTheCollatingSequenceAndTheFileWorks) {
  std::string path = dir.file("STOCK.btr");
  std::vector<std::uint8_t> def = class_def();
  ASSERT_EQ(bt_create(path.c_str(), def.data(), def.size()), 0);
  // One key of two segments and one of one segment: 16 + 48 + 265 bytes.
  EXPECT_EQ(bt_data_length(0), 329);
  EXPECT_EQ(bt_create_length(3), 329u);
  EXPECT_EQ(bt_slots()[0].operation, kBtFree);
  EXPECT_EQ(bt_slots()[0].status, 0);

  int slot = bt_open(path.c_str());
  ASSERT_GE(slot, 0);
  std::string a = record(3070, 1, "Smith"), b = record(3070, 2, "jones");
  ASSERT_EQ(bt_insert(slot, a.data(), 28), 0);
  EXPECT_EQ(bt_slots()[slot].record_position, -1);
  ASSERT_EQ(bt_insert(slot, b.data(), 28), 0);
  char out[28];
  // The name key is collated: "SMITH" finds "Smith".
  std::string k = "SMITH";
  // Padded with NULs to the full 20 bytes of the segment, as the stored name is.
  k.resize(20, '\0');
  ASSERT_EQ(bt_get_equal(slot, 1, out, sizeof out, k.data(), 20), 0);
  EXPECT_EQ(std::string(out, 28), a);
  EXPECT_EQ(bt_slots()[slot].key_of_position, 1);
  const std::int32_t pos = bt_slots()[slot].record_position;
  EXPECT_EQ(pos, bt_position(slot));
  EXPECT_NE(pos, -1);
  // A following Insert resets the bookkeeping.
  std::string c = record(3070, 3, "brown");
  ASSERT_EQ(bt_insert(slot, c.data(), 28), 0);
  EXPECT_EQ(bt_slots()[slot].record_position, -1);
  EXPECT_EQ(bt_slots()[slot].key_of_position, kBtNoKey);
  // Get Direct takes the position back.
  char small[2];
  // Two bytes cannot hold a position, so the call uses its own four-byte buffer, and that is too
  // short for the 28-byte record.
  EXPECT_EQ(bt_get_direct(slot, 0, small, sizeof small, pos), kBtStatusDataBufferShort);
  ASSERT_EQ(bt_get_direct(slot, 0, out, sizeof out, pos), 0);
  EXPECT_EQ(std::string(out, 28), a);
  EXPECT_EQ(bt_data_length(slot), 28);
  // Get Direct also set the place on key 0, so the next record after (3070, 1) is (3070, 2),
  // although another insert came in between.
  ASSERT_EQ(bt_get_next(slot, 0, out, sizeof out), 0);
  EXPECT_EQ(std::string(out, 28), b);
}

TEST_F(BtFileTest, GetsCopyOnlyTheKeyLength) {
  std::string path = make("F.btr");
  int slot = bt_open(path.c_str());
  std::string r = record(5, 9, "x");
  ASSERT_EQ(bt_insert(slot, r.data(), 28), 0);
  // A fill that is not zero, so the check below proves that the rest of the buffer was cleared.
  std::memset(bt_slots()[slot].key_buffer, 0x55, kBtKeyBufferSize);
  // A key of exactly 4 bytes in storage of its own: nothing beyond is read.
  auto key = std::make_unique<char[]>(4);
  std::memcpy(key.get(), key0(5, 9).data(), 4);
  char out[28];
  ASSERT_EQ(bt_get_equal(slot, 0, out, sizeof out, key.get(), 4), 0);
  for (int i = 4; i < kBtKeyBufferSize; ++i) ASSERT_EQ(bt_slots()[slot].key_buffer[i], 0) << i;
  // The slot's own key buffer is used as it is.
  std::memcpy(bt_slots()[slot].key_buffer, key0(5, 8).data(), 4);
  // The length 64 plays no part, since the key already is the slot's buffer. The key (5, 8) is not
  // in the file, and the next one up is (5, 9).
  ASSERT_EQ(bt_get_ge(slot, 0, out, sizeof out, bt_slots()[slot].key_buffer, 64), 0);
  EXPECT_EQ(std::string(out, 28), r);
  // With (5, 9) the only record, nothing lies above or below it; only the search that includes
  // equality finds it.
  EXPECT_EQ(bt_get_greater(slot, 0, out, sizeof out, key.get(), 4), kBtStatusEndOfFile);
  EXPECT_EQ(bt_get_less(slot, 0, out, sizeof out, key.get(), 4), kBtStatusEndOfFile);
  EXPECT_EQ(bt_get_le(slot, 0, out, sizeof out, key.get(), 4), 0);
}

TEST_F(BtFileTest, OpenTwiceAndFailedOpens) {
  std::string path = make("A.btr");
  int slot = bt_open(path.c_str());
  ASSERT_GE(slot, 0);
  const std::int32_t calls = bt_call_counter();
  // Cuts off the five characters "A.btr" and puts the same name back in the other case.
  std::string other_case = path.substr(0, path.size() - 5) + "a.BTR";
  EXPECT_EQ(bt_open(other_case.c_str()), slot);
  EXPECT_EQ(bt_call_counter(), calls);  // no second Open

  std::int16_t status = 0;
  EXPECT_EQ(bt_open(dir.file("missing.btr").c_str(), &status), -1);
  EXPECT_EQ(status, kBtStatusFileNotFound);
  dir.write("text.btr", "plain text, not a record-manager file at all, long enough");
  EXPECT_EQ(bt_open(dir.file("text.btr").c_str(), &status), -1);
  EXPECT_EQ(status, recmgr::kStatusNotRecordManagerFile);
  // The name was already written into the slot when Open failed; the lookup misses it because the
  // slot was freed.
  EXPECT_EQ(bt_find_file(dir.file("text.btr").c_str()), -1);
}

TEST_F(BtFileTest, FileNamesLongerThanTheSlotNameAreRefused) {
  const std::string base = dir.path() + "/";
  ASSERT_LT(base.size(), 40u);
  std::string fits =
      base + std::string(static_cast<std::size_t>(kBtMaxNameLength) - base.size() - 4, 'n') + ".btr";
  ASSERT_EQ(fits.size(), static_cast<std::size_t>(kBtMaxNameLength));
  std::vector<std::uint8_t> def = class_def();
  ASSERT_EQ(bt_create(fits.c_str(), def.data(), def.size()), 0);
  EXPECT_GE(bt_open(fits.c_str()), 0);
  for (std::size_t length :
       {static_cast<std::size_t>(kBtMaxNameLength) + 1, std::size_t{79}, std::size_t{300}}) {
    std::string too_long = base + std::string(length - base.size() - 4, 'm') + ".btr";
    std::int16_t status = 0;
    EXPECT_EQ(bt_open(too_long.c_str(), &status), -1) << length;
    EXPECT_EQ(status, kBtStatusInvalidFileName);
    EXPECT_EQ(bt_create(too_long.c_str(), def.data(), def.size()), kBtStatusInvalidFileName);
  }
  bool said = false;
  for (const std::string& m : messages) said = said || m.find("file name too long") != std::string::npos;
  EXPECT_TRUE(said);
}

// Seven files open, the schema file the oldest: the eighth open closes the
// least recently used other file.
TEST_F(BtFileTest, EighthOpenEvictsTheLeastRecentlyUsedButNotTheSchema) {
  struct Case {
    const char* schema_name;
    Profile profile;
  };
  for (const Case& c : {Case{"_Schema.btr", Profile::Deltas}, Case{"_SCHEMA.BTR", Profile::Deltas},
                        Case{"_schema.btr", Profile::MemberImport}}) {
    SCOPED_TRACE(c.schema_name);
    bt_init();
    set_profile(c.profile);
    std::vector<std::string> paths = {make(c.schema_name)};
    // Eight files for seven slots: the schema at index 0, then F1 to F7. Creating them leaves no
    // slot in use.
    for (int i = 1; i <= 7; ++i) paths.push_back(make("F" + std::to_string(i) + ".btr"));
    std::vector<int> slot(8, -1);
    for (int i = 0; i < 7; ++i)
      slot[static_cast<std::size_t>(i)] = bt_open(paths[static_cast<std::size_t>(i)].c_str());
    // Touch every file but F2, so F2 is the least recently used after the schema.
    char out[28];
    // The files are empty, but bt_call stamps a slot whatever the status. From the oldest, the
    // order is now schema, F2, F3, F4, F5, F6, F1.
    for (int i : {3, 4, 5, 6, 1}) bt_get_first(slot[static_cast<std::size_t>(i)], 0, out, sizeof out);
    closed.clear();
    int eighth = bt_open(paths[7].c_str());
    // F7 gets the very slot that F2 gave up, as it is the only free one.
    EXPECT_EQ(eighth, slot[2]);
    EXPECT_EQ(bt_find_file(paths[2].c_str()), -1);
    EXPECT_EQ(bt_find_file(paths[0].c_str()), slot[0]);
    EXPECT_EQ(closed, std::vector<int>{slot[2]});
    // And bt_create, needing a slot, spares the schema file too.
    std::vector<std::uint8_t> def = class_def();
    // The table is full again, so this closes F3, now the oldest after the schema.
    ASSERT_EQ(bt_create(dir.file("new.btr").c_str(), def.data(), def.size()), 0);
    EXPECT_EQ(bt_find_file(paths[0].c_str()), slot[0]);
    bt_close_all();
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(BtFileTest, NoClosableSlotIsReported) {
  // Seven schema files (one per directory) fill the table; none may be closed.
  std::vector<std::uint8_t> def = class_def();
  for (int i = 0; i < kBtSlots; ++i) {
    std::string sub = dir.file("d" + std::to_string(i));
    std::filesystem::create_directory(sub);
    std::string path = sub + "/_Schema.btr";
    ASSERT_EQ(bt_create(path.c_str(), def.data(), def.size()), 0);
    // Create frees its slot on return, so the open that follows takes the same lowest free number,
    // i.
    ASSERT_EQ(bt_open(path.c_str()), i);
  }
  std::string extra = dir.file("extra.btr");
  // The file exists, so the failure below comes from the full table and not from a missing file.
  dir.write("extra.btr", "");
  std::int16_t status = 0;
  EXPECT_EQ(bt_open(extra.c_str(), &status), -1);
  EXPECT_NE(status, kBtStatusFileNotFound);
  // Error code, routine name and flag, as the fixture's hook joins them. Checked before the
  // bt_create below, which reports an error of its own.
  EXPECT_EQ(errors, std::vector<std::string>{"0 bt_open 1"});
  // Sparing by slot number would protect only the schema file opened last, so this refusal shows
  // that the Deltas profile goes by name.
  EXPECT_EQ(bt_create(dir.file("more.btr").c_str(), def.data(), def.size()), kBtStatusFileNotOpen);
}

TEST_F(BtFileTest, CloseLogsAndDropsTheSlotsEntries) {
  std::string path = make("LOG.btr");
  int slot = bt_open(path.c_str());
  messages.clear();
  EXPECT_EQ(bt_close(dir.file("nothing.btr").c_str()), -1);
  EXPECT_TRUE(logged("BT: not closing file " + dir.file("nothing.btr") + " - not open"));
  EXPECT_EQ(bt_close(path.c_str()), slot);
  // The format ends in a newline, but the message arrives without it.
  EXPECT_TRUE(logged("BT: closing: " + path + " (" + std::to_string(slot) + ")"));
  EXPECT_EQ(closed, std::vector<int>{slot});
  EXPECT_EQ(bt_slots()[slot].operation, kBtFree);
  // A call through the closed slot neither reaches a file nor revives the slot.
  char out[28];
  EXPECT_EQ(bt_get_first(slot, 0, out, sizeof out), kBtStatusFileNotOpen);
  // call_op refuses before it stores the operation, so the slot stays free.
  EXPECT_EQ(bt_slots()[slot].operation, kBtFree);
  EXPECT_EQ(bt_find_file(path.c_str()), -1);

  // memberimport's build closes without a word.
  set_profile(Profile::MemberImport);
  slot = bt_open(path.c_str());
  messages.clear();
  EXPECT_EQ(bt_close(path.c_str()), slot);
  // The second close finds nothing, and that message is withheld as well.
  EXPECT_EQ(bt_close(path.c_str()), -1);
  bt_open(path.c_str());
  EXPECT_EQ(bt_close_all(), 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(bt_find_file(path.c_str()), -1);
}

TEST_F(BtFileTest, ResetFreesEverySlot) {
  std::string a = make("A.btr"), b = make("B.btr");
  bt_open(a.c_str());
  bt_open(b.c_str());
  closed.clear();
  bt_init();
  // Reset reports free slots too, in slot order, and not just the two that held files.
  EXPECT_EQ(closed, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  for (int i = 0; i < kBtSlots; ++i) EXPECT_EQ(bt_slots()[i].operation, kBtFree);
  EXPECT_EQ(bt_find_file(a.c_str()), -1);
}

TEST_F(BtFileTest, AbsentRecordManagerSaysNoBtOnceAndFails) {
  recmgr::set_present(false);
  // The check already ran in SetUp, so without this the message would not appear at all.
  bt_forget_presence_check();
  messages.clear();
  std::int16_t status = 0;
  EXPECT_EQ(bt_open(dir.file("absent.btr").c_str(), &status), -1);
  EXPECT_EQ(status, recmgr::kStatusInactive);
  EXPECT_EQ(bt_open(dir.file("absent.btr").c_str(), &status), -1);
  std::vector<std::uint8_t> def = class_def();
  EXPECT_EQ(bt_create(dir.file("x.btr").c_str(), def.data(), def.size()), recmgr::kStatusInactive);
  int said = 0;
  for (const std::string& m : messages) said += m == "NO BT";
  // Two opens and a create with its Close make four calls, but only the first runs the check.
  EXPECT_EQ(said, 1);
  recmgr::set_present(true);
}

TEST_F(BtFileTest, InvalidOperationIsReported) {
  // Written straight into the slot, since none of the wrappers sends an operation that bt_call
  // does not know.
  bt_slots()[3].operation = 77;
  bt_call(3);
  EXPECT_TRUE(logged("bt_call(): invalid operation 77 at exit"));
  EXPECT_EQ(bt_slots()[3].status, recmgr::kStatusInvalidOperation);
  // Slot 9 lies outside the table of seven and is turned away before any call.
  EXPECT_EQ(bt_get_first(9, 0, nullptr, 0), kBtStatusFileNotOpen);
}

TEST_F(BtFileTest, StopEndsTheService) {
  std::string path = make("S.btr");
  int slot = bt_open(path.c_str());
  EXPECT_EQ(bt_stop(), 0);
  char out[28];
  // The slot still counts as in use after Stop, so the call gets past call_op and the status comes
  // from the record manager.
  EXPECT_EQ(bt_get_first(slot, 0, out, sizeof out), recmgr::kStatusInactive);
  // Switched on again before TearDown, whose bt_init calls Reset.
  recmgr::set_present(true);
}

}  // namespace
}  // namespace dblib
