// Damaged and hostile delta files: cut short at every byte, bytes changed at
// random (fixed seed), odd classes, index ids and counts. Every run must end,
// report its result and leave the stored files whole.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <random>

#include "dblib/flat/flat_check.h"
#include "deltas/core/tests/process_fixture.h"
#include "testsupport/flat_writer.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/test_paths.h"

using namespace deltatest;
using namespace deltas;

namespace {

std::string Bond(const std::string& key, const std::string& name) {
  return record_with(104, {{0, key}, {10, name}});
}

// A delta file that uses every item and most command groups on
// record-manager classes, no class at all and, last, an unknown class.
// *unknown_record: where the first NEW_RECORD of a class the schema lacks
// begins (the rest of the file is skipped from there).
DeltaBytes RichDelta(std::size_t* unknown_record = nullptr) {
  DeltaBytes d;
  d.update().del().upd_key("Z").byte(190).i16(0).i16(2).raw("zz").del_key("Z");  // before any class
  d.select(3100).add(Bond("B2", "two")).add(Bond("B1", "one")).add(Bond("B3", "three"));
  d.update().byte(190).i16(10).i16(4).raw("ONE!").byte(110).i16(2).text("x", 40).update().del();
  d.upd_key("B2").byte(160).i16(10).byte('Q').byte(127).byte(250);
  d.del_key("B9").del_key("B3");
  d.select(3110, -1)
      .add(record_with(100, {}))
      .update()
      .byte(121)
      .i16(4)
      .byte(3)
      .i16(77)
      .byte(131)
      .i16(4)
      .i16(5);
  d.byte(141).i16(4).i16(2).i32(1).i32(2).byte(182).i16(72).i16(6).i32(9).byte(150).i16(1).byte(240).byte(1);
  d.byte(230).byte(0).byte(231).byte(0).i16(1).i32(3).byte(200).byte(1).raw("abcd");
  // Command 200 takes only the "a" (one char); the "d" after "bc" is read as
  // an item: with the next bytes it selects class 2148, which the schema
  // lacks, so the NEW_RECORD below cannot be measured.
  d.select(3080, 7, 3);
  if (unknown_record) *unknown_record = d.bytes.size();
  d.add(record_with(330, {{0, "IBM"}})).update().byte(190).i16(0).i16(3).raw("XYZ");
  d.select(3100, 1).update().byte(174).i16(40).byte(2).raw("12345678");
  // A class the schema lacks: its commands find no field, and its record
  // image cannot be measured, so the file ends there.
  d.select(4321)
      .update()
      .byte(110)
      .i16(1)
      .i32(5)
      .del()
      .add(Bond("U", "u"))
      .select(3100)
      .add(Bond("NO", "never"));
  return d;
}

// The bytes with 1 to max_changes of them set at random.
std::string Mutated(const std::string& all, std::mt19937& rng, int max_changes) {
  std::string b = all;
  const int changes = 1 + static_cast<int>(rng() % static_cast<unsigned>(max_changes));
  for (int i = 0; i < changes; ++i) b[rng() % b.size()] = static_cast<char>(rng() & 0xFF);
  return b;
}

class HostileDeltaTest : public ProcessTest {
 protected:
  // Applies the bytes as a file of its own; the result.
  int ApplyBytes(const std::string& bytes, int n) {
    const std::string name = "h" + std::to_string(n) + ".dlt";
    EXPECT_EQ(dos::write_file(scratch.file(name), bytes), dos::kOk);
    int r = deltas::Process(scratch.file(name));
    if (dblib::Chunk* c = dblib::currents_chunk()) {
      EXPECT_EQ(dblib::find_sub_chunk(c, dblib::kDeltaWorkAreaId), nullptr) << n;
    }
    return r;
  }
};

// Cuts that reach the unknown class's record image end with -1: the rest of
// the file cannot be read in step.
TEST_F(HostileDeltaTest, EveryCutOfARichFileEndsWithItsResult) {
  delta_run_state().quiet = 1;
  std::size_t unknown_record = 0;
  const std::string all = RichDelta(&unknown_record).bytes;
  for (std::size_t n = 0; n <= all.size(); ++n)
    EXPECT_EQ(ApplyBytes(all.substr(0, n), static_cast<int>(n)), n > unknown_record ? kDeltaNotApplied : 0)
        << n;
  // The library still works: the class can be walked and written.
  EXPECT_EQ(ApplyBytes(DeltaBytes{}.select(3100).add(Bond("LAST", "last")).bytes, 9999), 0);
  bool found = false, after_unknown = false;
  for (const std::string& t : Walk(3100, 1, 10, 40)) {
    found = found || t == "last";
    after_unknown = after_unknown || t == "never";
  }
  EXPECT_TRUE(found);
  EXPECT_FALSE(after_unknown);
}

TEST_F(HostileDeltaTest, RandomlyChangedBytesNeverCrash) {
  delta_run_state().quiet = 1;
  const std::string all = RichDelta().bytes;
  std::mt19937 rng(12345);
  for (int run = 0; run < 150; ++run) {
    int r = ApplyBytes(Mutated(all, rng, 6), run);
    EXPECT_TRUE(r == 0 || r == kDeltaNotApplied || r == kFlatUpdateMissing) << run << " " << r;
  }
}

TEST_F(HostileDeltaTest, RecordTextsOfLineEndsAndFormatsShowInTheProgressBox) {
  // Progress displays on: the descriptions of these records go into the box.
  const std::string lines(60, '\n');
  const std::string formats = "%s%n%d%%%ld%99999s";
  const std::string high(60, '\xff');
  for (const std::string& t : {lines, formats, high}) {
    std::string fund = record_with(400, {{4, t.substr(0, 8)}, {12, t}});
    DeltaBytes d;
    d.select(3100).add(Bond(t.substr(0, 10), t)).add(Bond("", t));
    d.select(3105).add(record_with(56, {{0, t.substr(0, 10)}})).select(3070).add(fund);
    for (int i = 0; i < 52; ++i) d.select(3100).update().byte(190).i16(10).i16(60).raw(t);
    EXPECT_EQ(ApplyBytes(d.bytes, static_cast<int>(t[0]) & 0xFF), 0);
    EXPECT_EQ(OpenBoxCount(), 0);
  }
}

TEST_F(HostileDeltaTest, RecordImagesOfAnUnknownLengthAreNeverReadAsItems) {
  ASSERT_EQ(ApplyBytes(DeltaBytes{}.select(3100).add(Bond("B1", "one")).add(Bond("B2", "two")).bytes, 1), 0);
  // A record image whose bytes look like items: select 3100, delete its
  // first record, patch the next one.
  DeltaBytes image;
  image.select(3100).del().update().byte(190).i16(10).i16(4).raw("HACK");
  const std::string bytes = image.bytes + std::string(104 - image.bytes.size(), '\0');
  struct Case {
    const char* what;
    DeltaBytes d;
  } const cases[] = {
      {"a class the schema lacks", DeltaBytes{}.select(4321).add(bytes)},
      {"no class selected", DeltaBytes{}.add(bytes)},
  };
  int n = 10;
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyBytes(c.d.bytes, n++), kDeltaNotApplied) << c.what;
    EXPECT_EQ(Walk(3100, 1, 10, 40), (std::vector<std::string>{"one", "two"})) << c.what;
  }
  EXPECT_TRUE(
      LogHas("Process: NEW_RECORD of class 4321 of unknown length: the rest of the delta file is skipped"));
}

TEST_F(HostileDeltaTest, OddClassesAndIndexIdsSelectNothingOrTheirClass) {
  // A class the schema lacks cannot take the record image: -1. The 'k' of
  // the first 3100 case leaves a record "Q"; the later ones patch "O" to
  // that key too, which is refused: -1.
  struct Case {
    int cls, index_id, result;
  } const cases[] = {{0, -1, -1},   {-1, -1, -1},     {-32768, -1, -1}, {32767, -1, -1}, {3100, 9999, 0},
                     {3100, 0, -1}, {3100, -500, -1}, {9040, -1, -1},   {9000, -1, -1},  {13100, 1, -1}};
  int n = 0;
  for (const Case& c : cases) {
    DeltaBytes d;
    d.select(c.cls, c.index_id).add(Bond("O", "odd")).update().byte(190).i16(0).i16(1).raw("P").del();
    d.upd_key("O").byte(190).i16(0).i16(1).raw("Q").del_key("O");
    EXPECT_EQ(ApplyBytes(d.bytes, n++), c.result) << c.cls << " " << c.index_id;
  }
}

TEST_F(HostileDeltaTest, HugeCountsAndLengthsReadAndWriteNothingOutside) {
  dblib::ObjectNumber o = dblib::kNoObject;
  (void)o;
  struct Case {
    const char* what;
    DeltaBytes cmds;
  } const cases[] = {
      {"190 count 32767", DeltaBytes{}.byte(190).i16(0).i16(32767).raw("abc")},
      {"190 count -1", DeltaBytes{}.byte(190).i16(0).i16(-1).raw("abc")},
      {"190 offset -32768", DeltaBytes{}.byte(190).i16(-32768).i16(4).raw("abcd")},
      {"184 count 32767", DeltaBytes{}.byte(184).i16(0).i16(32767).raw("abcdefgh")},
      {"184 count -32768", DeltaBytes{}.byte(184).i16(0).i16(-32768).raw("abcdefgh")},
      {"142 n 32767", DeltaBytes{}.byte(142).i16(1).i16(32767).raw("abcdefgh")},
      {"142 n -5", DeltaBytes{}.byte(142).i16(1).i16(-5).raw("abcdefgh")},
      {"174 offset 100 index 255", DeltaBytes{}.byte(174).i16(100).byte(255).raw("abcdefgh")},
      {"150 set 32767", DeltaBytes{}.byte(150).i16(32767)},
      {"150 set -1", DeltaBytes{}.byte(150).i16(-1)},
      {"240 set 255", DeltaBytes{}.byte(240).byte(255)},
      {"110 attribute -32768", DeltaBytes{}.byte(110).i16(-32768).raw("abcd")},
      {"110 attribute 32767", DeltaBytes{}.byte(110).i16(32767).raw("abcd")},
      {"200 attribute 255", DeltaBytes{}.byte(200).byte(255).raw("abcd")},
  };
  int n = 0;
  for (const Case& c : cases) {
    for (int cut = 0; cut <= 1; ++cut) {
      DeltaBytes d;
      d.select(3100)
          .add(Bond("H" + std::to_string(n), "huge"))
          .upd_key("H" + std::to_string(n))
          .raw(c.cmds.bytes);
      std::string b = d.bytes;
      if (cut) b.pop_back();
      EXPECT_EQ(ApplyBytes(b, n++), 0) << c.what;
    }
  }
}

// A budget record (class 1400): its first index's key is 76 bytes, longer
// than the 64 bytes a 'j' or 'k' item carries. Its last 12 bytes are zero.
std::string Budget(const std::string& key_text, const std::string& major) {
  std::string r = record_with(104, {{2, key_text}, {14, major}});
  r[0] = 7;
  return r;
}
std::string BudgetKey(const std::string& key_text, const std::string& major) {
  return Budget(key_text, major).substr(0, 64);
}

TEST_F(HostileDeltaTest, KeyItemsOfALongKeyReadOnlyTheirSixtyFourBytes) {
  struct Case {
    bool work_area;  // the "Currents" pool holds the work area
  } const cases[] = {{true}, {false}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string text = "K" + std::to_string(n);
    ASSERT_EQ(ApplyBytes(DeltaBytes{}.select(1400).add(Budget(text, "major")).bytes, 100 + n), 0);
    // Bytes after the work area's key that are not zero must not become
    // part of the key searched for.
    if (c.work_area) {
      dblib::Chunk* cur = dblib::currents_chunk();
      ASSERT_NE(cur, nullptr);
      std::uint8_t* after = dblib::alloc_chunk(cur, 9999, 200);
      ASSERT_NE(after, nullptr);
      std::memset(after, 0x5A, 200);
    } else {
      dblib::CloseCurrents();
    }
    DeltaBytes d;
    d.select(1400).raw(std::string(1, 'k') + BudgetKey(text, "major")).byte(190).i16(80).i16(3).raw("MIN");
    ASSERT_EQ(ApplyBytes(d.bytes, 200 + n), 0);
    if (!c.work_area) dblib::OpenCurrents();
    std::string k = Budget(text, "major");
    k.resize(64);
    k.resize(80, '\0');
    dblib::ObjectNumber o = dblib::DMFindByKey(1400, reinterpret_cast<const std::uint8_t*>(k.data()));
    ASSERT_NE(o, dblib::kNoObject) << n;
    std::uint8_t* p = dblib::DMObjectData(o);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p) + 80, 3), "MIN") << n;
    dblib::DMUnlockObject(o);
    dblib::DMRelease(o);
    // 'j' with the same key deletes it.
    if (!c.work_area) dblib::CloseCurrents();
    ASSERT_EQ(ApplyBytes(DeltaBytes{}.select(1400).raw(std::string(1, 'j') + BudgetKey(text, "major")).bytes,
                         300 + n),
              0);
    if (!c.work_area) dblib::OpenCurrents();
    EXPECT_EQ(dblib::DMFindByKey(1400, reinterpret_cast<const std::uint8_t*>(k.data())), dblib::kNoObject)
        << n;
    ++n;
  }
}

class HostileFlatTest : public HostileDeltaTest {
 protected:
  void SetUp() override {
    HostileDeltaTest::SetUp();
    InstallFlatUpdate();
    dblib::AddFlatClass(3090, 0);
    dblib::AddFlatClass(3090, -1);
  }
  static std::string Stored(int number, const std::string& name) {
    std::string r = record_with(64, {{2, name}});
    r[0] = static_cast<char>(number & 0xFF);
    r[1] = static_cast<char>(number >> 8);
    return std::string("\x12\x0c\0\0", 4) + r;
  }
  // Writes bond.dat with the three bonds 20, 10, 30 (and a free slot after
  // the first when asked); the record that the deltas add.
  std::string WriteBonds(bool with_free_slot) {
    delta_run_state().quiet = 1;
    std::vector<flattest::Slot> slots = {Stored(20, "Beta"), Stored(10, "Alpha"), Stored(30, "Gamma")};
    if (with_free_slot) slots.insert(slots.begin() + 1, std::nullopt);
    scratch.write("bond.dat", flattest::build_flat_file(64, flattest::class_indexes(3090), slots));
    std::string fresh = record_with(64, {{2, "Delta"}});
    fresh[0] = 40;
    return fresh;
  }
  std::string Check() {
    return dblib::check_flat_file(scratch.read("bond.dat"),
                                  dblib::flat_index_order(flattest::class_indexes(3090), 64));
  }
};

TEST_F(HostileFlatTest, EveryCutOfAFlatDeltaLeavesTheDatFileWhole) {
  const std::string fresh = WriteBonds(true);
  DeltaBytes d;
  d.select(3090).update().byte(190).i16(2).i16(5).raw("Aleph").update().del().add(fresh);
  d.update().byte(161).i16(0).i16(-7).del().del().del().update().byte(190).i16(60).i16(8).raw("12345678");
  d.upd_key("").byte(190).i16(2).i16(1).raw("K").del_key("").add(fresh).add(fresh);
  d.select(3100).add(Bond("F", "f")).select(3090, 2).update().byte(150).i16(1).del();
  const std::string all = d.bytes;
  for (std::size_t n = 0; n <= all.size(); ++n) {
    int r = ApplyBytes(all.substr(0, n), static_cast<int>(n));
    EXPECT_EQ(r, 0) << n;
    EXPECT_EQ(Check(), "") << n;
    EXPECT_FALSE(scratch.exists("deltas.zzz")) << n;
    EXPECT_FALSE(scratch.exists("deltas.xxx")) << n;
  }
}

TEST_F(HostileFlatTest, OddIndexIdsOfAFlatClassLeaveTheDatFileWhole) {
  const std::string fresh = WriteBonds(false);
  int n = 0;
  for (int index_id : {9999, 0, -500, 3, 2}) {
    DeltaBytes d;
    d.select(3090, index_id)
        .update()
        .byte(190)
        .i16(2)
        .i16(5)
        .raw("Aleph")
        .del()
        .add(fresh)
        .update()
        .del_key("");
    int r = ApplyBytes(d.bytes, n++);
    EXPECT_TRUE(r == 0 || r == -2 || r == -3 || r == -4) << index_id << " " << r;
    EXPECT_EQ(Check(), "") << index_id;
    EXPECT_FALSE(scratch.exists("deltas.zzz")) << index_id;
  }
}

TEST_F(HostileFlatTest, KeyItemsOnTheSameFlatRecordTwice) {
  WriteBonds(false);
  const std::string k10 = std::string("\x0a\0", 2), k20 = std::string("\x14\0", 2);
  DeltaBytes d;
  // 10 deleted twice and then patched; 20 patched, deleted, patched again.
  d.select(3090).del_key(k10).del_key(k10).upd_key(k10).byte(190).i16(2).i16(4).raw("Zeta");
  d.upd_key(k20).byte(190).i16(2).i16(4).raw("Bet2").del_key(k20).upd_key(k20).byte(190).i16(2).i16(4).raw(
      "Bet3");
  EXPECT_EQ(ApplyBytes(d.bytes, 1), 0);
  EXPECT_EQ(Check(), "");
  EXPECT_EQ(Walk(3090, 1, 2, 40), (std::vector<std::string>{"Gamma"}));
}

// A new record takes the slot that a deleted record left: the deleted
// record, which the ".dat" still shows there until the rebuild, is found
// no more, so neither a key item nor the walk reaches the new record
// through it.
TEST_F(HostileFlatTest, ADeletedRecordsSlotTakenByANewRecordIsNotReachedThroughIt) {
  const std::string fresh = WriteBonds(false);
  const std::string k10 = std::string("\x0a\0", 2);
  DeltaBytes d;
  d.select(3090).del_key(k10).add(fresh).upd_key(k10).byte(190).i16(2).i16(4).raw("Zeta").del_key(k10);
  // The walk: its first record is 10's place, which is passed over.
  d.select(3090).update().byte(190).i16(2).i16(4).raw("Beth");
  EXPECT_EQ(ApplyBytes(d.bytes, 1), 0);
  EXPECT_EQ(Check(), "");
  EXPECT_EQ(Walk(3090, 1, 2, 40), (std::vector<std::string>{"Beth", "Gamma", "Delta"}));
}

// A new record with the key of record 10 replaces it.
TEST_F(HostileFlatTest, ADuplicateKeyOfAUniqueIndex) {
  std::string twin = WriteBonds(false);
  twin[0] = 10;
  EXPECT_EQ(ApplyBytes(DeltaBytes{}.select(3090).add(twin).bytes, 1), 0);
  EXPECT_EQ(Check(), "");
  EXPECT_EQ(Walk(3090, 1, 2, 40), (std::vector<std::string>{"Delta", "Beta", "Gamma"}));
}

TEST_F(HostileFlatTest, RandomlyChangedFlatDeltasLeaveTheDatFileWhole) {
  const std::string fresh = WriteBonds(false);
  DeltaBytes d;
  d.select(3090)
      .update()
      .byte(190)
      .i16(2)
      .i16(5)
      .raw("Aleph")
      .update()
      .del()
      .add(fresh)
      .update()
      .byte(160)
      .i16(0)
      .byte(9);
  const std::string all = d.bytes;
  std::mt19937 rng(777);
  for (int run = 0; run < 120; ++run) {
    int r = ApplyBytes(Mutated(all, rng, 4), run);
    EXPECT_TRUE(r == 0 || r == -1 || r == -2 || r == -3 || r == -4) << run << " " << r;
    EXPECT_EQ(Check(), "") << run;
  }
}

}  // namespace

namespace {

// The program itself with odd settings of its environment.
TEST(HostileDeltasProgram, HugeMemorySettingsEndAsTooLittleMemory) {
  testsupport::ScratchDir dir;
  ASSERT_EQ(std::system(
                ("'" + testsupport::build_dir() + "/bin/make_sample_schema' '" + dir.path() + "' >/dev/null")
                    .c_str()),
            0);
  struct Case {
    const char* env;
    int exit_code;
  } const cases[] = {
      // 2,100,000 KB does not fit 32 bits: it wraps below VKMAM, so no pool is tried.
      {"VKAAM=2100000", 255},
      {"VKAAM=198 VKMAM=2100000", 0},
      {"VKAAM=-5 VKMAM=-7", 255},
  };
  for (const Case& c : cases) {
    std::string cmd = "cd '" + dir.path() + "' && env -u TESS_KEYS -u VKAAM -u VKMAM TESS_SCREEN=headless " +
                      c.env + " '" + testsupport::build_dir() +
                      "/bin/deltas' -stop </dev/null >stdout.txt 2>stderr.txt";
    int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st)) << c.env;
    EXPECT_EQ(WEXITSTATUS(st), c.exit_code) << c.env;
    EXPECT_EQ(dir.read("stderr.txt").find("runtime error"), std::string::npos)
        << c.env << dir.read("stderr.txt");
  }
}

}  // namespace
