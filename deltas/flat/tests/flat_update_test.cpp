// The update of a flat class: the work copy, record writes and deletes, the
// rebuild with its in-memory and merge sorts, and the failures that must
// leave the class's ".dat" as it was. Every rebuilt file is checked by the
// library's layout checker and searched through the library.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dblib/base/error_codes.h"
#include "dblib/flat/flat_check.h"
#include "dblib/flat/flat_file.h"
#include "dblib/flat/flat_layout.h"
#include "dblib/objects/class_files.h"
#include "dblib/objects/object_instance.h"
#include "dblib/objects/search.h"
#include "dblib/schema/schema_records.h"
#include "deltas/flat/flat_update.h"
#include "deltas/flat/flat_update_state.h"
#include "deltas/flat/index_sort.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_heap.h"
#include "platform/dos/dos_rand.h"
#include "platform/dos/le_bytes.h"
#include "testsupport/flat_writer.h"
#include "testsupport/objects_test_support.h"
#include "testsupport/unprivileged.h"

namespace deltas {
namespace {

// Funds: number i16 at 0 (first index, unique), code chars(8) at 4 (third
// index), name chars(40) at 12 (second index).
constexpr std::int16_t kFund = 3070;
// The last field, name, ends at byte 52, so the bytes behind it are filler that stored_fund leaves
// zero.
constexpr std::uint16_t kFundLength = 400;

struct Fund {
  int number;
  std::string code;
  std::string name;
};

std::string stored_fund(const Fund& f) {
  std::string s(kFundLength + 4, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(s.data());
  le::put_i16(p, kFund);
  le::put_i16(p + 4, static_cast<std::int16_t>(f.number));
  std::memcpy(p + 8, f.code.data(), std::min<std::size_t>(f.code.size(), 8));
  std::memcpy(p + 16, f.name.data(), std::min<std::size_t>(f.name.size(), 40));
  return s;
}

// order_by folds both sides with this, so texts that differ in case alone count as ties in the
// expected orders.
std::string lower(std::string s) { return dos::ascii_lower(s); }

class FlatUpdateTest : public objtest::ObjectsTest {
 protected:
  void SetUp() override {
    objtest::ObjectsTest::SetUp();
    reset_flat_update();
    // Quiet is the default here; a test that counts progress texts has to replace this hook after
    // SetUp has run.
    flat_update_hooks().quiet = [] { return true; };
    flat_update_hooks().progress = [this](const char* action, const std::string& text) {
      // Action and text are joined with a colon and a space, the exact form the tests count, as in
      // "Rebuilding: Making Copy of Database... 100".
      progress.push_back(std::string(action) + ": " + text);
    };
    flat_update_hooks().buffer_failure = [this](int code, std::uint32_t) { buffer_codes.push_back(code); };
  }
  void TearDown() override {
    reset_flat_update();
    // The progress and buffer hooks hold a pointer to this fixture, so they must be gone before
    // the object is.
    flat_update_hooks() = {};
    // rebuild_with sets two of these variables, and a value left behind would shrink the key
    // buffer or the runs of a later test. The empty text is also what the default case of the
    // merge tests passes.
    for (const char* v : {"VKKBS", "VKMKB", "VKRIP"}) dos::set_env(v, "");
    objtest::ObjectsTest::TearDown();
  }

  std::string dat_name() {
    const std::uint8_t* rec = dblib::DMGetClass(kFund);
    std::string name = rec ? dblib::flat_file_name(dblib::BuildClassFileName(rec, 0)) : "";
    dblib::DMReleaseClass(kFund);
    return name;
  }
  void write_funds(const std::vector<flattest::Slot>& slots) {
    scratch.write(dat_name(), flattest::build_flat_file(kFundLength, flattest::class_indexes(kFund), slots));
    ASSERT_GE(dblib::AddFlatClass(kFund, 0), 1);
    ASSERT_GE(dblib::AddFlatClass(kFund, -1), 1);
  }
  std::string dat() { return scratch.read(dat_name()); }
  // The class written anew from `slots`, selected, every record kept and
  // rebuilt with these key-buffer settings: the rebuild's result.
  int rebuild_with(const char* kbs, const char* rip, const std::vector<flattest::Slot>& slots) {
    dos::set_env("VKKBS", kbs);
    dos::set_env("VKRIP", rip);
    write_funds(slots);
    if (int rc = select()) return rc;
    keep_all();
    const int rc = RebuildFlatFile(kFund);
    EndClassSelection();
    return rc;
  }
  dblib::FlatFileHeader header() {
    std::string b = dat();
    EXPECT_GE(b.size(), dblib::flat::kHeaderSize);
    return dblib::decode_flat_header(reinterpret_cast<const std::uint8_t*>(b.data()));
  }
  std::string check() {
    return dblib::check_flat_file(dat(),
                                  dblib::flat_index_order(flattest::class_indexes(kFund), kFundLength));
  }
  int select() {
    std::int16_t id = 0;
    return SelectClassIndex(kFund, -1, 0, &id);
  }
  int number_of(dblib::ObjectNumber o) { return i16_at(o, 0); }
  // The numbers in the order of an index, walked with DMFirst and DMNext.
  std::vector<int> walk(std::int16_t index_id) {
    std::vector<int> out;
    dblib::ObjectNumber o = dblib::DMFirst(kFund, index_id);
    for (int guard = 0; o >= 0 && guard < 10000; ++guard) {
      out.push_back(number_of(o));
      dblib::ObjectNumber n = dblib::DMNext(o, kFund, index_id);
      dblib::DMRelease(o);
      o = n;
    }
    return out;
  }
  // Every record visited and kept, as 'g' items without commands do.
  void keep_all() {
    dblib::ObjectNumber o = dblib::DMFirst(kFund, 1);
    while (o >= 0) {
      KeepFlatRecord(o);
      dblib::ObjectNumber n = dblib::DMNext(o, kFund, 1);
      dblib::DMRelease(o);
      o = n;
    }
  }
  dblib::ObjectNumber find(int number) { return dblib::DMFind(kFund, 1, {dblib::KeyArg(number)}); }
  bool delete_number(int number) {
    dblib::ObjectNumber o = find(number);
    if (o < 0) return false;
    bool ok = DeleteObjectRecord(o) >= 0;
    dblib::SetObjectPosition(o, -1);
    dblib::DMRelease(o);
    return ok;
  }
  // The slot each number sits in.
  std::vector<int> numbers_by_slot() {
    std::string b = dat();
    dblib::FlatFileHeader h = dblib::decode_flat_header(reinterpret_cast<const std::uint8_t*>(b.data()));
    std::vector<int> out;
    for (int n = 0; n < h.slots; ++n)
      out.push_back(
          le::get_i16(reinterpret_cast<const std::uint8_t*>(b.data()) + dblib::flat_record_offset(h, n) + 4));
    return out;
  }
  bool logged(const char* part) {
    for (const std::string& l : log_lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // Expected orders of the three indexes (the name order breaks ties of
  // the code index, as the rebuild does).
  static std::vector<int> order_by(std::vector<Fund> funds, int index) {
    std::stable_sort(funds.begin(), funds.end(), [index](const Fund& a, const Fund& b) {
      if (index == 0) return a.number < b.number;
      if (index == 1) return lower(a.name) < lower(b.name);
      if (lower(a.code) != lower(b.code)) return lower(a.code) < lower(b.code);
      return lower(a.name) < lower(b.name);
    });
    std::vector<int> out;
    for (const Fund& f : funds) out.push_back(f.number);
    return out;
  }

  // Texts add up over the whole test, so a test with several rebuilds clears the list before each
  // one.
  std::vector<std::string> progress;
  std::vector<int> buffer_codes;
};

std::vector<Fund> some_funds(int n) {
  std::vector<Fund> out;
  for (int i = 0; i < n; ++i) {
    char name[32], code[16];
    // Names run against the numbers; codes repeat, so the third index ties.
    std::snprintf(name, sizeof name, "Fund %05d", (i * 7919) % 100000);
    // Seven codes, C00 to C06, cover all the funds: with 1200 funds each code is shared by 171 or
    // 172 of them, so most of the third index's order rests on the tie rule.
    std::snprintf(code, sizeof code, "C%02d", i % 7);
    out.push_back({i + 1, code, name});
  }
  return out;
}

std::vector<flattest::Slot> slots_of(const std::vector<Fund>& funds) {
  std::vector<flattest::Slot> slots;
  for (const Fund& f : funds) slots.push_back(stored_fund(f));
  return slots;
}

TEST_F(FlatUpdateTest, KeepingEveryRecordGivesTheSameRecordsFreshlySorted) {
  std::vector<Fund> funds = {{3, "B", "Gamma"}, {1, "A", "Alpha"}, {2, "B", "Beta"}};
  write_funds(slots_of(funds));
  ASSERT_EQ(select(), 0);
  EXPECT_TRUE(FlatClassSelected());
  EXPECT_TRUE(std::filesystem::exists(scratch.file(kFlatWorkFile)));
  keep_all();
  ASSERT_EQ(RebuildFlatFile(kFund), 0);
  EXPECT_EQ(RebuildFlatFile(kFund), 0);  // done once only
  EXPECT_FALSE(std::filesystem::exists(scratch.file(kFlatWorkFile)));
  EXPECT_FALSE(std::filesystem::exists(scratch.file(kFlatNewFile)));
  EXPECT_EQ(check(), "");
  dblib::FlatFileHeader h = header();
  EXPECT_EQ(h.slots, 3);
  EXPECT_EQ(h.active, 3);
  EXPECT_EQ(h.free, 0);
  EXPECT_EQ(h.free_head, -1);
  // The rebuild sorts the indexes and not the records: the slots still hold 3, 1, 2 as written,
  // while the walks below come out in key order.
  EXPECT_EQ(numbers_by_slot(), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(walk(1), order_by(funds, 0));
  EXPECT_EQ(walk(2), order_by(funds, 1));
  EXPECT_EQ(walk(3), order_by(funds, 2));
  EndClassSelection();
}

TEST_F(FlatUpdateTest, DeletingSlotZeroMovesTheLastRecordIntoIt) {
  write_funds(slots_of({{10, "A", "Ten"}, {20, "B", "Twenty"}, {30, "C", "Thirty"}}));
  ASSERT_EQ(select(), 0);
  ASSERT_TRUE(delete_number(10));
  keep_all();
  ASSERT_EQ(RebuildFlatFile(kFund), 0);
  EXPECT_EQ(check(), "");
  EXPECT_EQ(header().slots, 2);
  // Slot 0 is freed and slot 2 is the last, so 30 moves down into slot 0 and the slot count falls
  // from 3 to 2. The indexes must then lead to 30 in its new slot, which the two walks confirm.
  EXPECT_EQ(numbers_by_slot(), (std::vector<int>{30, 20}));
  EXPECT_EQ(walk(1), (std::vector<int>{20, 30}));
  EXPECT_EQ(walk(2), (std::vector<int>{30, 20}));  // Thirty before Twenty
  EndClassSelection();
}

TEST_F(FlatUpdateTest, NewChangedAndDeletedRecordsAndFreeSlots) {
  // Slot 1 is free in the stored file; new records take it, then append.
  write_funds({stored_fund({5, "E", "Echo"}), std::nullopt, stored_fund({7, "G", "Golf"}),
               stored_fund({9, "I", "India"})});
  ASSERT_EQ(header().free, 1);
  ASSERT_EQ(select(), 0);
  for (const Fund& f : std::vector<Fund>{{1, "A", "Alpha"}, {2, "B", "Bravo"}}) {
    dblib::ObjectNumber o = dblib::DMNewObject(kFund);
    // The source is exactly kFundLength bytes once the 4-byte head is skipped, so the copy fills
    // the whole record and ends at the end of the string.
    fill(o, [&](std::uint8_t* p) { std::memcpy(p, stored_fund(f).data() + 4, kFundLength); });
    EXPECT_EQ(WriteObjectRecord(o), o);
    dblib::DMRelease(o);
  }
  dblib::ObjectNumber g = find(7);
  // Offset 12 is the name within an object, and the fifth byte is the closing zero. The number
  // stays 7, so the record keeps its place in the first index and moves to the end of the second.
  fill(g, [](std::uint8_t* p) { std::memcpy(p + 12, "Zulu", 5); });
  EXPECT_EQ(WriteObjectRecord(g), g);
  dblib::DMRelease(g);
  ASSERT_TRUE(delete_number(9));
  EXPECT_FALSE(delete_number(9));  // found again in the stored file, but already free
  dblib::ObjectNumber e = find(5);
  KeepFlatRecord(e);
  dblib::DMRelease(e);
  ASSERT_EQ(RebuildFlatFile(kFund), 0);
  EXPECT_EQ(check(), "");
  dblib::FlatFileHeader h = header();
  EXPECT_EQ(h.slots, 4);
  EXPECT_EQ(h.active, 4);
  // The slots start as 5, free, 7, 9. Number 1 takes the free slot and 2 is appended, giving 5, 1,
  // 7, 9, 2. Deleting 9 frees slot 3, and the last record, 2, moves into it.
  EXPECT_EQ(numbers_by_slot(), (std::vector<int>{5, 1, 7, 2}));
  EXPECT_EQ(walk(1), (std::vector<int>{1, 2, 5, 7}));
  EXPECT_EQ(walk(2), (std::vector<int>{1, 2, 5, 7}));  // Alpha Bravo Echo Zulu
  EndClassSelection();
}

TEST_F(FlatUpdateTest, AnEmptyClassTakesItsFirstRecords) {
  write_funds({});
  ASSERT_EQ(select(), 0);
  // With no records there is nothing to visit or keep, so all that the rebuild gets are the two
  // new records below, written with the higher number first.
  EXPECT_EQ(dblib::DMFirst(kFund, 1), -1);
  for (const Fund& f : std::vector<Fund>{{2, "B", "Bravo"}, {1, "A", "Alpha"}}) {
    dblib::ObjectNumber o = dblib::DMNewObject(kFund);
    fill(o, [&](std::uint8_t* p) { std::memcpy(p, stored_fund(f).data() + 4, kFundLength); });
    EXPECT_EQ(WriteObjectRecord(o), o);
    dblib::DMRelease(o);
  }
  ASSERT_EQ(RebuildFlatFile(kFund), 0);
  EXPECT_EQ(check(), "");
  EXPECT_EQ(header().slots, 2);
  EXPECT_EQ(walk(1), (std::vector<int>{1, 2}));
  EndClassSelection();
}

TEST_F(FlatUpdateTest, RecordsNoItemVisitedStayAsTheyWere) {
  write_funds(slots_of({{1, "A", "One"}, {2, "B", "Two"}, {3, "C", "Three"}, {4, "D", "Four"}}));
  ASSERT_EQ(select(), 0);
  ASSERT_TRUE(delete_number(2));
  // There is no keep_all before this rebuild, so 1, 3 and 4 were neither kept, written nor
  // deleted. They must still be carried over, with a log line to tell of it.
  ASSERT_EQ(RebuildFlatFile(kFund), 0);
  EXPECT_EQ(check(), "");
  EXPECT_EQ(walk(1), (std::vector<int>{1, 3, 4}));
  EXPECT_TRUE(logged("not visited by the delta file"));
  EndClassSelection();
}

TEST_F(FlatUpdateTest, TiesOfTheThirdIndexFollowTheSecond) {
  std::vector<Fund> funds = {
      {1, "X", "Delta"}, {2, "X", "Alpha"}, {3, "A", "Zeta"}, {4, "X", "Charlie"}, {5, "A", "Bravo"}};
  write_funds(slots_of(funds));
  ASSERT_EQ(select(), 0);
  keep_all();
  ASSERT_EQ(RebuildFlatFile(kFund), 0);
  EXPECT_EQ(check(), "");
  // The two A funds come first, Bravo (5) before Zeta (3), then the X funds as Alpha (2), Charlie
  // (4) and Delta (1). Neither the slots nor the numbers would give this order within a code.
  EXPECT_EQ(walk(3), (std::vector<int>{5, 3, 2, 4, 1}));
  EndClassSelection();
}

// The merge of sorted runs gives the order of the in-memory sort. 1200
// records: with 8 KB of key buffer the keys of the second and third
// indexes do not fit (the run buffers go to the swap file), with 16 KB
// those of the second index do not (runs of 7, the last one of 3).
TEST_F(FlatUpdateTest, TheMergeSortGivesTheOrderOfTheInMemorySort) {
  std::vector<Fund> funds = some_funds(1200);
  std::vector<flattest::Slot> slots = slots_of(funds);
  // Slot 0 now holds number 1200 and the last slot number 1, so even the first index starts out in
  // the wrong order and has to be sorted. The expected walks do not depend on the slots.
  std::reverse(slots.begin(), slots.end());
  struct Case {
    const char* kbs;
    const char* rip;
  };
  std::vector<std::string> files;
  // The progress texts are what shows which sort an index went through, so they have to be
  // reported here.
  flat_update_hooks().quiet = [] { return false; };
  // The text announces the first of 1200 records merged for one index. It must occur exactly once:
  // none means the index was sorted in memory.
  auto merged = [this](int index) {
    std::string start = "Rebuilding: Merging Index " + std::to_string(index) + " of 3 - 1 of 1200";
    return std::count(progress.begin(), progress.end(), start) == 1;
  };
  for (Case c : {Case{"", ""}, Case{"8", "16"}, Case{"16", "7"}}) {
    SCOPED_TRACE(std::string("VKKBS=") + c.kbs + " VKRIP=" + c.rip);
    progress.clear();
    ASSERT_EQ(rebuild_with(c.kbs, c.rip, slots), 0);
    EXPECT_EQ(check(), "");
    if (files.empty()) {  // the later files must equal this one byte for byte
      EXPECT_EQ(walk(1), order_by(funds, 0));
      EXPECT_EQ(walk(2), order_by(funds, 1));
      EXPECT_EQ(walk(3), order_by(funds, 2));
    }
    files.push_back(dat());
    EXPECT_FALSE(merged(1));
    // The 40-byte names take at least 48000 bytes for 1200 records, more than both 8 KB and 16 KB,
    // so the second index is merged whenever VKKBS is set.
    EXPECT_EQ(merged(2), *c.kbs != '\0');
    // The 8-byte codes take at least 9600 bytes, which is over the 8192 of the 8 KB buffer but
    // within the 16384 of the 16 KB one.
    EXPECT_EQ(merged(3), std::string(c.kbs) == "8");
  }
  EXPECT_EQ(files[1], files[0]);
  EXPECT_EQ(files[2], files[0]);
}

// The merge works within whatever key buffer it is given: a full class
// sorted with 1, 2 or 4 KB of key buffer and short runs (two and three
// merge passes) comes out byte for byte as with every key in memory.
TEST_F(FlatUpdateTest, TheMergeSortWorksWithinSmallKeyBuffers) {
  std::vector<flattest::Slot> slots = slots_of(some_funds(kMaxFlatRecords));
  std::reverse(slots.begin(), slots.end());
  struct Case {
    const char* kbs;
    const char* rip;
  } const cases[] = {{"900", ""}, {"1", ""}, {"2", "1"}, {"4", "64"}};
  std::string in_memory;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("VKKBS=") + c.kbs + " VKRIP=" + c.rip);
    ASSERT_EQ(rebuild_with(c.kbs, c.rip, slots), 0);
    // The first case, with its 900 KB buffer, supplies the file the others are held against. It
    // alone goes through the checker, since files equal to it byte for byte would give the same
    // result.
    if (in_memory.empty()) {
      in_memory = dat();
      EXPECT_EQ(check(), "");
    } else {
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole class files.
      EXPECT_TRUE(dat() == in_memory);
    }
  }
}

// A key buffer too small for two keys is the one failure of the merge: it
// is reported as such, and neither work file stays behind.
TEST_F(FlatUpdateTest, AKeyBufferTooSmallForTwoKeysIsReported) {
  write_funds(slots_of(some_funds(600)));
  const std::string before = dat();
  ASSERT_EQ(select(), 0);
  keep_all();
  // The size is lowered after select(), so the selection succeeds with its normal buffer and the
  // failure comes from the sort within the rebuild.
  undelta_state().key_block_size = 96;  // less than two 40-byte names and their heads
  EXPECT_EQ(RebuildFlatFile(kFund), kFlatSortMemory);
  EXPECT_TRUE(logged("KeyBuffer of 96 bytes too small for"));
  EXPECT_EQ(dat(), before);
  EXPECT_FALSE(std::filesystem::exists(scratch.file(kFlatNewFile)));
  EXPECT_FALSE(std::filesystem::exists(scratch.file(kFlatWorkFile)));
}

TEST_F(FlatUpdateTest, AFailedNewFileLeavesTheClassFileAsItWas) {
  write_funds(slots_of({{1, "A", "One"}, {2, "B", "Two"}}));
  const std::string before = dat();
  // A directory under that name makes creating the file fail. It is still there at the end, so the
  // last check looks at the work file alone.
  std::filesystem::create_directory(scratch.file(kFlatNewFile));  // deltas.xxx cannot be made
  ASSERT_EQ(select(), 0);
  ASSERT_TRUE(delete_number(1));
  EXPECT_EQ(RebuildFlatFile(kFund), kFlatNewFileFailed);
  EXPECT_EQ(dat(), before);
  EXPECT_TRUE(logged("cannot create"));
  EXPECT_FALSE(std::filesystem::exists(scratch.file(kFlatWorkFile)));
}

// A ".dat" without write permission in a writable directory is refused as
// a record-manager file there is: every kind of write answers -1 with
// status 46 reported (a new record, a changed one, a delete), and the
// rebuild leaves the file as it was, bytes and permissions, with no work
// file left.
TEST_F(FlatUpdateTest, ADatThatCannotBeWrittenIsRefusedAndNeverReplaced) {
  enum class Write { New, Changed, Deleted };
  // True when the write was taken.
  auto write = [this](Write w) {
    if (w == Write::Deleted) return delete_number(1);
    dblib::ObjectNumber o = w == Write::New ? dblib::DMNewObject(kFund) : find(2);
    fill(o, [w](std::uint8_t* p) {
      if (w == Write::New)
        std::memcpy(p, stored_fund({8, "H", "Hotel"}).data() + 4, kFundLength);
      else
        std::memcpy(p + 12, "Zulu", 5);
    });
    const bool taken = WriteObjectRecord(o) >= 0;
    dblib::DMRelease(o);
    return taken;
  };
  struct Case {
    const char* what;
    Write write;
  } const cases[] = {{"a new record", Write::New},
                     {"a changed record", Write::Changed},
                     {"a deleted record", Write::Deleted}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_funds(slots_of({{1, "A", "One"}, {2, "B", "Two"}}));
    const std::string before = dat();
    const std::string path = scratch.file(dat_name());
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(scratch.path().c_str(), 0777), 0);
    testsupport::as_unprivileged([&] {
      ASSERT_EQ(select(), 0);
      EXPECT_FALSE(write(c.write));
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.back().code, c.write == Write::Deleted ? dblib::kErrDelete : dblib::kErrWrite);
      EXPECT_EQ(errors.back().values, std::to_string(kFund) + " 46");
      EXPECT_EQ(RebuildFlatFile(kFund), 0);
      EndClassSelection();
      EXPECT_EQ(dat(), before);
      struct stat st {};
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0444u);
      EXPECT_FALSE(std::filesystem::exists(scratch.file(kFlatWorkFile)));
      EXPECT_FALSE(std::filesystem::exists(scratch.file(kFlatNewFile)));
    });
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
  }
}

// A rebuilt ".dat" keeps the permissions (and, where the process may give
// files away, the owner) of the file it replaces.
TEST_F(FlatUpdateTest, ARebuiltDatKeepsThePermissionsOfTheOldOne) {
  write_funds(slots_of({{1, "A", "One"}, {2, "B", "Two"}}));
  const std::string path = scratch.file(dat_name());
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  struct stat old {};
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  }
  ASSERT_EQ(stat(path.c_str(), &old), 0);
  ASSERT_EQ(select(), 0);
  ASSERT_TRUE(delete_number(1));
  ASSERT_EQ(RebuildFlatFile(kFund), 0);
  EndClassSelection();
  EXPECT_EQ(walk(1), (std::vector<int>{2}));
  struct stat now {};
  ASSERT_EQ(stat(path.c_str(), &now), 0);
  EXPECT_EQ(now.st_mode & 07777, 0600u);
  EXPECT_EQ(now.st_uid, old.st_uid);
  EXPECT_EQ(now.st_gid, old.st_gid);
}

TEST_F(FlatUpdateTest, AWorkFileThatCannotBeMadeStopsTheSelection) {
  write_funds(slots_of({{1, "A", "One"}}));
  const std::string before = dat();
  std::filesystem::create_directory(scratch.file(kFlatWorkFile));
  EXPECT_EQ(select(), kFlatWorkFileFailed);
  EXPECT_TRUE(logged("Open tempfile ("));
  // After a failed selection no class is being updated, so the rebuild has nothing to do, returns
  // 0 and leaves the ".dat" untouched.
  EXPECT_EQ(RebuildFlatFile(kFund), 0);
  EXPECT_EQ(dat(), before);
}

// A missing ".dat" (a new database) starts empty; one that is there but
// cannot be read stays as it is and stops the selection.
TEST_F(FlatUpdateTest, AFlatClassWithoutItsFileStartsEmpty) {
  // The class is added without writing a ".dat" first; the selection itself must then produce a
  // valid file with no slots and all three indexes.
  ASSERT_GE(dblib::AddFlatClass(kFund, 0), 1);
  ASSERT_EQ(select(), 0);
  EXPECT_TRUE(FlatClassSelected());
  EXPECT_EQ(check(), "");
  EXPECT_EQ(header().slots, 0);
  EXPECT_EQ(header().index_count, 3);
  EXPECT_FALSE(std::filesystem::exists(scratch.file(kFlatNewFile)));
  dblib::ObjectNumber o = dblib::DMNewObject(kFund);
  fill(o, [&](std::uint8_t* p) { std::memcpy(p, stored_fund({7, "G", "Golf"}).data() + 4, kFundLength); });
  EXPECT_EQ(WriteObjectRecord(o), o);
  dblib::DMRelease(o);
  ASSERT_EQ(RebuildFlatFile(kFund), 0);
  EndClassSelection();
  EXPECT_EQ(check(), "");
  EXPECT_EQ(walk(1), (std::vector<int>{7}));

  // The walk above went through the library, so its files are closed before the ".dat" is
  // overwritten from outside.
  dblib::CloseFlatFiles();
  scratch.write(dat_name(), "too short");
  EXPECT_EQ(select(), kFlatCopyFailed);
  EXPECT_FALSE(FlatClassSelected());
  // The unreadable file must not be taken for a missing one and replaced by an empty class.
  EXPECT_EQ(dat(), "too short");
}

TEST_F(FlatUpdateTest, ADamagedFreeListIsAnError) {
  write_funds({stored_fund({1, "A", "One"}), std::nullopt, stored_fund({3, "C", "Three"})});
  // The free slot's link points at itself.
  std::string b = dat();
  dblib::FlatFileHeader h = dblib::decode_flat_header(reinterpret_cast<const std::uint8_t*>(b.data()));
  le::put_i16(reinterpret_cast<std::uint8_t*>(b.data()) + dblib::flat_record_offset(h, 1), 1);
  scratch.write(dat_name(), b);
  EXPECT_EQ(select(), kFlatCopyFailed);
  EXPECT_TRUE(logged("free list"));
}

TEST_F(FlatUpdateTest, ChangesOfAClassLeftWithoutRebuildAreDropped) {
  write_funds(slots_of({{1, "A", "One"}, {2, "B", "Two"}}));
  const std::string before = dat();
  ASSERT_EQ(select(), 0);
  ASSERT_TRUE(delete_number(1));
  std::int16_t id = 0;
  // Selecting another class drops the work copy of the previous one, so the deletion of 1 never
  // reaches the stored file.
  EXPECT_EQ(SelectClassIndex(3100, -1, 0, &id), 0);  // a record-manager class
  EXPECT_FALSE(FlatClassSelected());
  EXPECT_EQ(dat(), before);
  EXPECT_FALSE(std::filesystem::exists(scratch.file(kFlatWorkFile)));
  EXPECT_EQ(RebuildFlatFile(3100), 0);
  EndClassSelection();
}

TEST_F(FlatUpdateTest, TwoFlatClassesOneAfterTheOther) {
  write_funds(slots_of({{1, "A", "One"}, {2, "B", "Two"}}));
  // Misc records (3112): a number at 0, a name at 2.
  const std::uint8_t* rec = dblib::DMGetClass(3112);
  ASSERT_NE(rec, nullptr);
  const std::string misc_name = dblib::flat_file_name(dblib::BuildClassFileName(rec, 0));
  const std::uint16_t misc_length = dblib::class_record_length(rec);
  dblib::DMReleaseClass(3112);
  std::vector<flattest::Slot> misc;
  for (int n : {3, 1, 2}) {
    std::string r(misc_length + 4u, '\0');
    le::put_i16(reinterpret_cast<std::uint8_t*>(r.data()), 3112);
    le::put_i16(reinterpret_cast<std::uint8_t*>(r.data()) + 4, static_cast<std::int16_t>(n));
    misc.push_back(r);
  }
  scratch.write(misc_name, flattest::build_flat_file(misc_length, flattest::class_indexes(3112), misc));
  ASSERT_GE(dblib::AddFlatClass(3112, 0), 1);

  ASSERT_EQ(select(), 0);
  ASSERT_TRUE(delete_number(2));
  ASSERT_EQ(RebuildFlatFile(kFund), 0);
  std::int16_t id = 0;
  ASSERT_EQ(SelectClassIndex(3112, -1, 0, &id), 0);
  EXPECT_TRUE(FlatClassSelected());
  EXPECT_EQ(walk(1), (std::vector<int>{1}));
  dblib::ObjectNumber o = dblib::DMFind(3112, 1, {dblib::KeyArg(3)});
  ASSERT_GE(o, 0);
  EXPECT_EQ(DeleteObjectRecord(o), o);
  dblib::DMRelease(o);
  EXPECT_EQ(DeleteObjectRecord(find(1)), -1);  // a fund: not the class being updated
  ASSERT_EQ(RebuildFlatFile(3112), 0);
  EndClassSelection();
  EXPECT_EQ(dblib::check_flat_file(scratch.read(misc_name)), "");
  std::vector<int> left;
  for (dblib::ObjectNumber m = dblib::DMFirst(3112, 1); m >= 0;) {
    left.push_back(i16_at(m, 0));
    dblib::ObjectNumber n = dblib::DMNext(m, 3112, 1);
    dblib::DMRelease(m);
    m = n;
  }
  EXPECT_EQ(left, (std::vector<int>{1, 2}));
}

TEST_F(FlatUpdateTest, AFullClassTakesNoFurtherRecord) {
  std::vector<Fund> funds;
  std::vector<flattest::Slot> slots(kMaxFlatRecords);
  for (int i = 0; i < kMaxFlatRecords; ++i) slots[static_cast<std::size_t>(i)] = stored_fund({i, "C", "N"});
  write_funds(slots);
  ASSERT_EQ(select(), 0);
  dblib::ObjectNumber o = dblib::DMNewObject(kFund);
  fill(o, [](std::uint8_t* p) { le::put_i16(p, 9998); });  // a key no record holds
  EXPECT_EQ(WriteObjectRecord(o), -1);
  dblib::DMRelease(o);
  EXPECT_TRUE(logged("no room for another"));
  ASSERT_TRUE(delete_number(0));
  o = dblib::DMNewObject(kFund);
  fill(o, [](std::uint8_t* p) { le::put_i16(p, 9999); });
  EXPECT_EQ(WriteObjectRecord(o), o);  // the freed slot
  dblib::DMRelease(o);
  ASSERT_EQ(RebuildFlatFile(kFund), 0);
  EndClassSelection();
  EXPECT_EQ(header().slots, kMaxFlatRecords);
  dblib::ObjectNumber last = dblib::DMSearchNew(kFund, 1, dblib::kSearchLast, -1, {});
  EXPECT_EQ(number_of(last), 9999);
  dblib::DMRelease(last);
}

TEST_F(FlatUpdateTest, SetClassIndexReadsTheItemAndCountsCopies) {
  write_funds(slots_of(some_funds(120)));
  flat_update_hooks().quiet = [] { return false; };
  std::string item(6, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(item.data());
  le::put_i16(p, kFund);
  le::put_i16(p + 2, -1);
  le::put_i16(p + 4, 3);
  scratch.write("item.dlt", item + "d");
  dos::Handle h = -1;
  ASSERT_EQ(dos::open(scratch.file("item.dlt"), dos::Access::Read, &h), dos::kOk);
  std::int16_t cls = 0, index = 0, mode = 0;
  EXPECT_EQ(SetClassIndex(h, &cls, &index, &mode), 0);
  EXPECT_EQ(cls, kFund);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(mode, 3);
  EXPECT_TRUE(logged("SET_CLASS_INDEX: class 3070 index 1 mode 3 path "));
  EXPECT_EQ(std::count(progress.begin(), progress.end(), "Rebuilding: Making Copy of Database... 100"), 1);
  // The next item is cut short: no class.
  EXPECT_EQ(SetClassIndex(h, &cls, &index, &mode), 0);
  EXPECT_EQ(cls, -1);
  EXPECT_FALSE(FlatClassSelected());
  dos::close(h);
}

TEST_F(FlatUpdateTest, RecordManagerClassesGoToTheLibrary) {
  std::int16_t id = 0;
  ASSERT_EQ(SelectClassIndex(3100, -1, 0, &id), 0);
  EXPECT_FALSE(FlatClassSelected());
  dblib::ObjectNumber o = dblib::DMNewObject(3100);
  fill(o, [](std::uint8_t* p) { std::memcpy(p, "BANK1", 6); });
  EXPECT_EQ(WriteObjectRecord(o), o);
  dblib::DMRelease(o);
  dblib::ObjectNumber f = dblib::DMFind(3100, 1, {dblib::KeyArg("BANK1")});
  ASSERT_GE(f, 0);
  EXPECT_EQ(DeleteObjectRecord(f), f);
  dblib::DMRelease(f);
  // The deletion shows in the next search without a rebuild, unlike that of a flat class, whose
  // stored file changes when it is rebuilt.
  EXPECT_EQ(dblib::DMFind(3100, 1, {dblib::KeyArg("BANK1")}), -1);
  EndClassSelection();
}

TEST_F(FlatUpdateTest, BufferFailuresAreReportedWithTheirCode) {
  write_funds(slots_of({{1, "A", "One"}}));
  // The arrays fit, neither key buffer does.
  dos::heap_set_capacity(dos::HeapSource::Huge, dos::heap_in_use(dos::HeapSource::Huge) + 100 * 1024);
  dos::heap_set_capacity(dos::HeapSource::Far, 0);
  dos::heap_set_capacity(dos::HeapSource::Near, 0);
  EXPECT_EQ(select(), kFlatBuffers);
  EXPECT_EQ(buffer_codes, (std::vector<int>{7}));
  // The limits apply to the whole heap, so they are lifted before the test goes on to its log
  // check and the teardown.
  dos::heap_reset_capacities();
  EXPECT_TRUE(logged("AllocateUnDeltaBuffers(): ret="));
}

TEST(FlatUpdateShuffle, SwapsAnEighthOfTheEntriesRepeatably) {
  std::vector<std::uint16_t> small = {1, 2, 3, 4, 5, 6, 7};
  // 7 / 8 is 0 in integer division, so a list this short gets no swaps and stays as it is.
  ShuffleOrder(small);
  EXPECT_EQ(small, (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7}));
  std::vector<std::uint16_t> a(64), b(64);
  for (int i = 0; i < 64; ++i)
    a[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
  dos::srand(1);
  ShuffleOrder(a);
  // Seeding again with the same value repeats the sequence of random numbers, and from equal lists
  // the same swaps must give equal results.
  dos::srand(1);
  ShuffleOrder(b);
  EXPECT_EQ(a, b);
  // Sorted, the shuffled list must be 0 to 63 again: the swaps may move record numbers but not
  // lose or double one.
  std::vector<std::uint16_t> sorted = a;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 64; ++i) EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i);
  int moved = 0;
  for (int i = 0; i < 64; ++i) moved += a[static_cast<std::size_t>(i)] != i;
  // 64 / 8 gives 8 swaps, and each moves at most two entries, so no more than 16 can be out of
  // place. It can be fewer when swaps hit the same entry again.
  EXPECT_LE(moved, 16);
}

}  // namespace
}  // namespace deltas
