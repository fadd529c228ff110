/*
 * Exercises the record manager through Client calls, and through its functions for moving and
 * removing files, and checks status codes, returned bytes and files on disk. Tests on the fixture
 * start from an open, empty file of 24-byte people records; the others build their own files and
 * layouts. Steps within a test depend on their order: a successful get or insert sets the current
 * record kept in the Client's position block, and the next update, remove, Next or Previous works
 * from there. Whether the manager is present is state shared by the whole process, so the tests
 * that switch it off switch it on again before they end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dos/dos_clock.h"
#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/tests/recmgr_test_util.h"
#include "testsupport/scratch_dir.h"

namespace {

using recmgr_test::Client;
using recmgr_test::FileLayout;
using recmgr_test::kAcs;
using recmgr_test::kDup;
using recmgr_test::kExt;
using recmgr_test::kMod;
using recmgr_test::le16;
using recmgr_test::le32;

// A 24-byte record: id (int32 at 1), name (12 characters at 5, collated,
// duplicates allowed), amount (int16 at 17), rest free.
FileLayout people_def() {
  FileLayout s;
  s.record_length = 24;
  // Key 0 has no kDup, so ids are unique. Both keys carry kMod, so an update may change either
  // value. Positions count from 1: the name fills bytes 5 to 16, which puts the amount at 17.
  s.keys = {{{1, 4, kExt | kMod, recmgr::kTypeInteger}},
            {{5, 12, kExt | kMod | kDup | kAcs, recmgr::kTypeString}}};
  return s;
}

// Builds the full 24 bytes that people_def describes. The first resize pads or cuts the name to 12
// bytes, so the amount lands at offset 16 whatever the name's length: person(2, "bob") is 02 00 00
// 00, "bob", nine NULs, two bytes of amount and six NULs.
std::string person(int id, const std::string& name, int amount = 0) {
  std::string r = le32(id) + name;
  r.resize(16, '\0');
  r += le16(amount);
  r.resize(24, '\0');
  return r;
}

// Pads a name to the whole 12-byte key. Client::get copies just the bytes it is given over the key
// buffer, so an unpadded "bob" would be followed by whatever an earlier call left there.
std::string name_key(const std::string& name) {
  std::string k = name;
  k.resize(12, '\0');
  return k;
}

class RecmgrTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on c being open
  // on an empty file.
  void SetUp() override {
    recmgr::set_present(true);
    path = dir.file("people.btr");
    ASSERT_EQ(c.create(path, people_def()), 0);
    ASSERT_EQ(c.open(path), 0);
  }
  // Also runs after a failed assertion, when c may not be open, so the status is ignored. Client
  // has no destructor that closes the file.
  void TearDown() override { c.close(); }
  // The inserted record becomes the current one, and tests use that by calling position() or
  // update() straight after add. The assertion leaves only this helper when it fails; the test
  // itself goes on, and the id in the message tells which insert it was.
  void add(int id, const std::string& name, int amount = 0) {
    std::string r = person(id, name, amount);
    ASSERT_EQ(c.insert(&r), 0) << id;
  }
  testsupport::ScratchDir dir;
  std::string path;
  Client c;
};

// The ids go in as 3, 1, 2, so a result in the order 1, 2, 3 can only come from the key and not
// from the order of insertion.
TEST_F(RecmgrTest, GetsByKeyFindAndPosition) {
  add(3, "carol");
  add(1, "alice");
  add(2, "bob");
  std::string out;
  ASSERT_EQ(c.get(recmgr::kOpGetEqual, 0, le32(2), &out), 0);
  EXPECT_EQ(out, person(2, "bob"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(c.key), 4), le32(2));
  ASSERT_EQ(c.get(recmgr::kOpGetNext, 0, &out), 0);
  EXPECT_EQ(out, person(3, "carol"));
  EXPECT_EQ(c.get(recmgr::kOpGetNext, 0, &out), recmgr::kStatusEndOfFile);
  // Naming another key number in a get moves the client to that key's order; here it goes from ids
  // to names.
  ASSERT_EQ(c.get(recmgr::kOpGetFirst, 1, &out), 0);
  EXPECT_EQ(out, person(1, "alice"));
  // The collating sequence: "BOB" finds "bob".
  ASSERT_EQ(c.get(recmgr::kOpGetEqual, 1, name_key("BOB"), &out), 0);
  EXPECT_EQ(out, person(2, "bob"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(c.key), 3), "bob");  // the record's own key
  ASSERT_EQ(c.get(recmgr::kOpGetLess, 0, le32(2), &out), 0);
  EXPECT_EQ(out, person(1, "alice"));
  // A miss is reported by the kind of get: Equal answers key not found, while Greater and Less,
  // which are strict, answer end of file when nothing lies beyond the given key.
  EXPECT_EQ(c.get(recmgr::kOpGetEqual, 0, le32(9), &out), recmgr::kStatusKeyNotFound);
  EXPECT_EQ(c.get(recmgr::kOpGetGreater, 0, le32(3), &out), recmgr::kStatusEndOfFile);
  EXPECT_EQ(c.get(recmgr::kOpGetLess, 0, le32(1), &out), recmgr::kStatusEndOfFile);
  // The layout has keys 0 and 1, so 2 is the first number out of range.
  EXPECT_EQ(c.get(recmgr::kOpGetFirst, 2, &out), recmgr::kStatusInvalidKeyNumber);
  EXPECT_EQ(c.get(recmgr::kOpGetFirst, -1, &out), recmgr::kStatusInvalidKeyNumber);
}

// Next needs a position and fails without one, while First and Last need none and report the empty
// file as its end. Those failed gets set no current record, so update and remove are still refused
// afterwards.
TEST_F(RecmgrTest, NoCurrentRecordAndEmptyFile) {
  std::string out;
  EXPECT_EQ(c.get(recmgr::kOpGetNext, 0, &out), recmgr::kStatusInvalidPositioning);
  EXPECT_EQ(c.get(recmgr::kOpGetFirst, 0, &out), recmgr::kStatusEndOfFile);
  EXPECT_EQ(c.get(recmgr::kOpGetLast, 1, &out), recmgr::kStatusEndOfFile);
  EXPECT_EQ(c.update(person(1, "x")), recmgr::kStatusInvalidPositioning);
  EXPECT_EQ(c.remove(), recmgr::kStatusInvalidPositioning);
}

TEST_F(RecmgrTest, DuplicatesAndUniqueKeys) {
  add(1, "smith");
  add(2, "SMITH");
  add(3, "Smith");
  // The name is new but id 2 is taken, so the unique key 0 alone causes the refusal.
  std::string r = person(2, "jones");
  EXPECT_EQ(c.insert(&r), recmgr::kStatusDuplicateKey);
  std::string out;
  // Duplicates come in the order of insertion, whatever their case.
  ASSERT_EQ(c.get(recmgr::kOpGetEqual, 1, name_key("smith"), &out), 0);
  EXPECT_EQ(out.substr(0, 4), le32(1));
  ASSERT_EQ(c.get(recmgr::kOpGetNext, 1, &out), 0);
  EXPECT_EQ(out.substr(0, 4), le32(2));
  ASSERT_EQ(c.get(recmgr::kOpGetLast, 1, &out), 0);
  EXPECT_EQ(out.substr(0, 4), le32(3));
  ASSERT_EQ(c.get(recmgr::kOpGetPrevious, 1, &out), 0);
  EXPECT_EQ(out.substr(0, 4), le32(2));
  // An update that changes the key value puts the record behind its new duplicates.
  // (A change of case alone is no change under the collating sequence.)
  ASSERT_EQ(c.get(recmgr::kOpGetEqual, 0, le32(1), &out), 0);
  // "smitH" equals "smith" under the collating sequence, so record 1 keeps its place ahead of 2
  // and 3, though the stored bytes and the amount do change.
  ASSERT_EQ(c.update(person(1, "smitH", 5)), 0);
  ASSERT_EQ(c.get(recmgr::kOpGetFirst, 1, &out), 0);
  EXPECT_EQ(out, person(1, "smitH", 5));
  add(4, "jones");
  // Works on record 4, which add has just made current. Its key goes from "jones" to a value equal
  // to the three smiths, so it moves from first place to last.
  ASSERT_EQ(c.update(person(4, "SMITH")), 0);
  ASSERT_EQ(c.get(recmgr::kOpGetLast, 1, &out), 0);
  EXPECT_EQ(out, person(4, "SMITH"));
  // An update that collides on the unique key is refused and changes nothing.
  ASSERT_EQ(c.get(recmgr::kOpGetEqual, 0, le32(3), &out), 0);
  EXPECT_EQ(c.update(person(2, "Smith")), recmgr::kStatusDuplicateKey);
  // Looks the record up under its old id, which shows that the refused update left both the data
  // and the key entry alone.
  ASSERT_EQ(c.get(recmgr::kOpGetEqual, 0, le32(3), &out), 0);
  EXPECT_EQ(out, person(3, "Smith"));
}

TEST_F(RecmgrTest, PositionsAreStableAcrossUpdateAndReopen) {
  add(1, "a");
  std::uint32_t p1 = c.position();
  add(2, "b");
  std::uint32_t p2 = c.position();
  EXPECT_NE(p1, p2);
  EXPECT_NE(p1, 0xFFFFFFFFu);
  std::string out;
  ASSERT_EQ(c.get_direct(p1, 0, &out), 0);
  // The name key changes from "a" to "a2", yet the record must stay at p1: a position belongs to
  // the record and not to its place in a key.
  ASSERT_EQ(c.update(person(1, "a2", 7)), 0);
  EXPECT_EQ(c.position(), p1);
  ASSERT_EQ(c.close(), 0);
  EXPECT_EQ(c.get(recmgr::kOpGetFirst, 0, &out), recmgr::kStatusFileNotOpen);
  ASSERT_EQ(c.open(path), 0);
  ASSERT_EQ(c.get_direct(p1, 1, &out), 0);
  EXPECT_EQ(out, person(1, "a2", 7));
  // Get Direct sets the key path: Next goes on by name.
  ASSERT_EQ(c.get(recmgr::kOpGetNext, 1, &out), 0);
  EXPECT_EQ(out, person(2, "b"));
  EXPECT_EQ(c.position(), p2);
  // A deleted record's position is not found again, nor given to a new record.
  ASSERT_EQ(c.remove(), 0);
  EXPECT_EQ(c.get_direct(p2, 0, &out), recmgr::kStatusInvalidRecordPosition);
  add(3, "c");
  EXPECT_NE(c.position(), p2);
  EXPECT_EQ(c.get_direct(0xFFFFFFFFu, 0, &out), recmgr::kStatusInvalidRecordPosition);
  // The record at p1 exists, so it is the room of 3 bytes that fails the call. Client::get_direct
  // still allocates 4 bytes, because the position itself is passed in the buffer.
  EXPECT_EQ(c.get_direct(p1, 0, &out, 3), recmgr::kStatusDataBufferShort);
}

// Deleting leaves no current record, so a second remove fails, but the place in the key is kept.
// With 2 gone, Next gives 3; with 3 gone as well, Previous gives 1.
TEST_F(RecmgrTest, DeleteThenNextGoesOnFromTheGap) {
  add(1, "a");
  add(2, "b");
  add(3, "c");
  std::string out;
  ASSERT_EQ(c.get(recmgr::kOpGetEqual, 0, le32(2), &out), 0);
  ASSERT_EQ(c.remove(), 0);
  EXPECT_EQ(c.remove(), recmgr::kStatusInvalidPositioning);
  ASSERT_EQ(c.get(recmgr::kOpGetNext, 0, &out), 0);
  EXPECT_EQ(out.substr(0, 4), le32(3));
  ASSERT_EQ(c.get(recmgr::kOpGetEqual, 0, le32(3), &out), 0);
  ASSERT_EQ(c.remove(), 0);
  ASSERT_EQ(c.get(recmgr::kOpGetPrevious, 0, &out), 0);
  EXPECT_EQ(out.substr(0, 4), le32(1));
}

TEST_F(RecmgrTest, FixedLengthRecords) {
  std::string shorter = person(1, "a").substr(0, 20);
  EXPECT_EQ(c.insert(&shorter), recmgr::kStatusDataBufferShort);
  // A longer buffer stores the record length.
  std::string longer = person(1, "a") + "extra";
  ASSERT_EQ(c.insert(&longer), 0);
  std::string out;
  ASSERT_EQ(c.get(recmgr::kOpGetFirst, 0, &out), 0);
  EXPECT_EQ(out, person(1, "a"));
  // A get into too little room still delivers the part that fits, here the first 10 of 24 bytes,
  // together with the error status.
  EXPECT_EQ(c.get(recmgr::kOpGetFirst, 0, &out, 10), recmgr::kStatusDataBufferShort);
  EXPECT_EQ(out, person(1, "a").substr(0, 10));
  EXPECT_EQ(c.update(person(1, "a").substr(0, 23)), recmgr::kStatusDataBufferShort);
}

TEST_F(RecmgrTest, KeysNotModifiable) {
  FileLayout s = people_def();
  // Drops kMod from the id key alone. Changing the id is then refused, while the name key keeps
  // its flag and can still change; the refused update leaves the record current for the next one.
  s.keys[0][0].flags = kExt;
  Client d;
  std::string p = dir.file("fixed.btr");
  ASSERT_EQ(d.create_open(p, s), 0);
  std::string r = person(1, "a");
  ASSERT_EQ(d.insert(&r), 0);
  EXPECT_EQ(d.update(person(2, "a")), recmgr::kStatusKeyNotModifiable);
  EXPECT_EQ(d.update(person(1, "b")), 0);
  d.close();
}

TEST(Recmgr, VariableLengthRecords) {
  recmgr::set_present(true);
  testsupport::ScratchDir dir;
  // The schema file's layout: fixed part 10, one key of three integers.
  FileLayout s;
  s.record_length = 10;
  s.file_flags = 0x45;
  // One key made of three segments, covering bytes 5 to 10. It ends exactly where the fixed part
  // ends, so a record of at least 10 bytes holds the whole key.
  s.keys = {{{5, 2, kExt | kMod, 1}, {7, 2, kExt | kMod, 1}, {9, 2, kExt | kMod, 1}}};
  Client c;
  std::string path = dir.file("_Schema.btr");
  ASSERT_EQ(c.create_open(path, s), 0);
  // Comes to 8 bytes, two short of the fixed part. Below, big has 2010 bytes and small has 14, and
  // big sorts first because 9000 is less than 9020.
  std::string shorter = std::string(4, 'x') + le16(9000) + le16(1);
  EXPECT_EQ(c.insert(&shorter), recmgr::kStatusDataBufferShort);
  std::string big = std::string(4, 'x') + le16(9000) + le16(1) + le16(0) + std::string(2000, 'b');
  std::string small = std::string(4, 'y') + le16(9020) + le16(1) + le16(0) + "tail";
  ASSERT_EQ(c.insert(&big), 0);
  ASSERT_EQ(c.insert(&small), 0);
  std::string out;
  ASSERT_EQ(c.get(recmgr::kOpGetFirst, 0, &out, 2048), 0);
  EXPECT_EQ(out, big);
  EXPECT_EQ(c.last_length, big.size());
  ASSERT_EQ(c.get(recmgr::kOpGetFirst, 0, &out, 100), recmgr::kStatusDataBufferShort);
  EXPECT_EQ(out, big.substr(0, 100));
  ASSERT_EQ(c.get(recmgr::kOpGetNext, 0, &out, 100), 0);  // position kept after status 22
  EXPECT_EQ(out, small);
  // The record grows from 14 to 20 bytes, so an update may change the length of a variable-length
  // record.
  ASSERT_EQ(c.update(small + "longer"), 0);
  ASSERT_EQ(c.get(recmgr::kOpGetLast, 0, &out), 0);
  EXPECT_EQ(out, small + "longer");
  c.close();
}

TEST(Recmgr, AutoIncrementAssignsAndWritesBack) {
  recmgr::set_present(true);
  testsupport::ScratchDir dir;
  FileLayout s;
  s.record_length = 12;
  // key 0: record number (autoincrement, 4 bytes at 5); key 1: int16 at 1 with duplicates.
  s.keys = {{{5, 4, kExt, recmgr::kTypeAutoIncrement}}, {{1, 2, kExt | kMod | kDup, 1}}};
  Client c;
  std::string path = dir.file("auto.btr");
  ASSERT_EQ(c.create_open(path, s), 0);
  // Two bytes of tag, two of filler, four of number and four of filler make 12, with the number at
  // position 5 where key 0 expects it. A number of 0 asks the manager to assign one.
  auto rec = [](int tag, int num) { return le16(tag) + ".." + le32(num) + "zzzz"; };
  std::string r1 = rec(1, 0), r2 = rec(1, 0), r3 = rec(2, 10), r4 = rec(2, 0);
  ASSERT_EQ(c.insert(&r1), 0);
  EXPECT_EQ(r1, rec(1, 1));
  ASSERT_EQ(c.insert(&r2), 0);
  EXPECT_EQ(r2, rec(1, 2));
  ASSERT_EQ(c.insert(&r3), 0);  // a given number stays
  EXPECT_EQ(r3, rec(2, 10));
  // Assignment goes on from the highest number used, including one the caller gave: after 10 comes
  // 11, not 3.
  ASSERT_EQ(c.insert(&r4), 0);
  EXPECT_EQ(r4, rec(2, 11));
  std::string dupe = rec(3, 10);
  EXPECT_EQ(c.insert(&dupe), recmgr::kStatusDuplicateKey);
  EXPECT_EQ(dupe, rec(3, 10));
  // Numbers are not handed out again after the highest is deleted, nor after reopening.
  std::string out;
  ASSERT_EQ(c.get(recmgr::kOpGetLast, 0, &out), 0);
  ASSERT_EQ(c.remove(), 0);
  ASSERT_EQ(c.close(), 0);
  ASSERT_EQ(c.open(path), 0);
  // Record 11 was deleted, so the highest number left in the file is 10. Getting 12 shows that the
  // counter is kept in the file and not worked out from the records present.
  std::string r5 = rec(4, 0);
  ASSERT_EQ(c.insert(&r5), 0);
  EXPECT_EQ(r5, rec(4, 12));
  c.close();
}

TEST(Recmgr, OpenCreateAndFileErrors) {
  recmgr::set_present(true);
  testsupport::ScratchDir dir;
  Client c;
  EXPECT_EQ(c.open(dir.file("missing.btr")), recmgr::kStatusFileNotFound);
  dir.write("plain.btr", "this is not a database at all, just some text that is long enough");
  EXPECT_EQ(c.open(dir.file("plain.btr")), recmgr::kStatusNotRecordManagerFile);
  EXPECT_EQ(c.open(""), recmgr::kStatusInvalidFileName);
  std::memset(c.key, 'a', sizeof c.key);  // no NUL within the key buffer
  // Goes through call() because open() would clear the key buffer and replace the filler bytes
  // with a name.
  EXPECT_EQ(c.call(recmgr::kOpOpen, nullptr, 0, 0), recmgr::kStatusInvalidFileName);
  EXPECT_EQ(c.call(99, nullptr, 0, 0), recmgr::kStatusInvalidOperation);
  EXPECT_EQ(c.close(), recmgr::kStatusFileNotOpen);

  // Create replaces an existing file and removes a journal left beside it.
  std::string path = dir.file("people.btr");
  ASSERT_EQ(c.create(path, people_def()), 0);
  ASSERT_EQ(c.open(path), 0);
  std::string r = person(1, "a");
  ASSERT_EQ(c.insert(&r), 0);
  EXPECT_EQ(c.create(path, people_def()), recmgr::kStatusFileLocked);  // open here
  ASSERT_EQ(c.close(), 0);
  dir.write("people.btr-journal", "stale");
  // Key number -1 makes Create refuse an existing file; the default of 0 in the next call replaces
  // it, and the record inserted earlier is gone.
  EXPECT_EQ(c.create(path, people_def(), -1), recmgr::kStatusFileExists);
  ASSERT_EQ(c.create(path, people_def()), 0);
  EXPECT_FALSE(dir.exists("people.btr-journal"));
  ASSERT_EQ(c.open(path), 0);
  std::string out;
  EXPECT_EQ(c.get(recmgr::kOpGetFirst, 0, &out), recmgr::kStatusEndOfFile);
  c.close();
}

TEST(Recmgr, ResetStopAndAbsence) {
  recmgr::set_present(true);
  testsupport::ScratchDir dir;
  Client a, b;
  std::string path = dir.file("people.btr");
  ASSERT_EQ(a.create(path, people_def()), 0);
  ASSERT_EQ(a.open(path), 0);
  ASSERT_EQ(b.open(path), 0);
  std::string out;
  // Reset is called through a but closes b's file too, so it acts on the whole process and not on
  // one position block.
  EXPECT_EQ(a.call(recmgr::kOpReset, nullptr, 0, 0), 0);
  EXPECT_EQ(a.get(recmgr::kOpGetFirst, 0, &out), recmgr::kStatusFileNotOpen);
  EXPECT_EQ(b.get(recmgr::kOpGetFirst, 0, &out), recmgr::kStatusFileNotOpen);
  // A stale position block does not reach a file opened later in its handle.
  ASSERT_EQ(a.open(path), 0);
  EXPECT_EQ(b.get(recmgr::kOpGetFirst, 0, &out), recmgr::kStatusFileNotOpen);

  EXPECT_EQ(a.call(recmgr::kOpStop, nullptr, 0, 0), 0);
  EXPECT_FALSE(recmgr::present());
  EXPECT_EQ(a.open(path), recmgr::kStatusInactive);
  EXPECT_EQ(a.get(recmgr::kOpGetFirst, 0, &out), recmgr::kStatusInactive);
  recmgr::set_present(true);
  // Stop also closed the files: once the manager is present again, the old position block answers
  // file not open until the next open.
  EXPECT_EQ(a.get(recmgr::kOpGetFirst, 0, &out), recmgr::kStatusFileNotOpen);
  ASSERT_EQ(a.open(path), 0);
  recmgr::set_present(false);
  EXPECT_EQ(a.get(recmgr::kOpGetFirst, 0, &out), recmgr::kStatusInactive);
  recmgr::set_present(true);
}

TEST_F(RecmgrTest, TwoOpensOfOneFileSeeEachOthersWrites) {
  Client other;
  ASSERT_EQ(other.open(path), 0);
  add(1, "a");
  std::string out;
  ASSERT_EQ(other.get(recmgr::kOpGetEqual, 0, le32(1), &out), 0);
  ASSERT_EQ(other.update(person(1, "b")), 0);
  ASSERT_EQ(c.get(recmgr::kOpGetFirst, 1, &out), 0);
  EXPECT_EQ(out, person(1, "b"));
  // Each position block keeps its own current record.
  ASSERT_EQ(other.remove(), 0);
  // The record c had read last is the one the other client just deleted, so c has nothing left to
  // update.
  EXPECT_EQ(c.update(person(1, "c")), recmgr::kStatusInvalidPositioning);
  ASSERT_EQ(other.close(), 0);
}

TEST(Recmgr, TruncatedFileFailsCleanly) {
  recmgr::set_present(true);
  testsupport::ScratchDir dir;
  Client c;
  std::string path = dir.file("cut.btr");
  ASSERT_EQ(c.create_open(path, people_def()), 0);
  // The file has to be longer than 4096 bytes, or the cut at that length would keep all of it and
  // the test would fail. The records alone carry 300 times 24, or 7200 bytes.
  for (int i = 0; i < 300; ++i) {
    std::string r = person(i, "n" + std::to_string(i));
    ASSERT_EQ(c.insert(&r), 0);
  }
  ASSERT_EQ(c.close(), 0);  // the last close folds the log into the file
  std::string whole = dir.read("cut.btr");
  for (std::size_t keep : {std::size_t{0}, std::size_t{50}, std::size_t{4096}, whole.size() / 2}) {
    dir.write("cut.btr", whole.substr(0, keep));
    // Both outcomes are allowed. Open may refuse the file, or it may succeed, but then the scan
    // must stop on an error and not on end of file, which would pass off the loss as a complete
    // read.
    std::int16_t st = c.open(path);
    if (st == 0) {
      std::string out;
      int n = 0;
      for (st = c.get(recmgr::kOpGetFirst, 1, &out); st == 0; st = c.get(recmgr::kOpGetNext, 1, &out)) ++n;
      EXPECT_NE(st, recmgr::kStatusEndOfFile) << keep << ": a cut file read as whole, " << n << " records";
      c.close();
    } else {
      EXPECT_TRUE(st == recmgr::kStatusNotRecordManagerFile || st == recmgr::kStatusIoError)
          << keep << ": " << st;
    }
  }
}

TEST(Recmgr, AbsentBySetting) {
  testsupport::ScratchDir dir;
  Client c;
  dos::set_env("TESS_RECMGR_ABSENT", "1");
  // Earlier tests set the presence directly; the reset makes it follow the environment setting
  // again, and is repeated after each change of that setting.
  recmgr::reset_presence();
  EXPECT_FALSE(recmgr::present());
  EXPECT_EQ(c.create(dir.file("x.btr"), people_def()), recmgr::kStatusInactive);
  EXPECT_FALSE(dir.exists("x.btr"));
  dos::set_env("TESS_RECMGR_ABSENT", "0");
  recmgr::reset_presence();
  EXPECT_TRUE(recmgr::present());
  EXPECT_EQ(c.create(dir.file("x.btr"), people_def()), 0);
  recmgr::set_present(true);
}

}  // namespace

namespace {

TEST(Recmgr, MovedFilesNeverTakeAnOldFilesJournal) {
  recmgr::set_present(true);
  testsupport::ScratchDir dir;
  Client c;
  std::string built = dir.file("_Schema.new"), target = dir.file("_Schema.btr");
  ASSERT_EQ(c.create(built, people_def()), 0);
  ASSERT_EQ(c.open(built), 0);
  std::string r = person(7, "seven");
  ASSERT_EQ(c.insert(&r), 0);
  ASSERT_EQ(c.close(), 0);
  // what a crash of an older file of the target name left behind
  dir.write("_Schema.btr-wal", std::string(4096, '\x5a'));
  dir.write("_Schema.btr-shm", "stale");
  // The file is closed before the move. Leftovers under the target's name must go, since they
  // would otherwise sit beside the new file as if they were its own.
  ASSERT_EQ(recmgr::move_file(built, target), 0);
  EXPECT_FALSE(dir.exists("_Schema.btr-wal"));
  EXPECT_FALSE(dir.exists("_Schema.btr-shm"));
  EXPECT_FALSE(dir.exists("_Schema.new"));
  ASSERT_EQ(c.open(target), 0);
  std::string out;
  ASSERT_EQ(c.get(recmgr::kOpGetFirst, 0, &out), 0);
  EXPECT_EQ(out, person(7, "seven"));
  ASSERT_EQ(c.close(), 0);
  dir.write("_Schema.btr-journal", "stale");
  EXPECT_EQ(recmgr::remove_file(target), 0);
  EXPECT_FALSE(dir.exists("_Schema.btr"));
  EXPECT_FALSE(dir.exists("_Schema.btr-journal"));
  // The first move took the source away, so moving it again has to fail; the test asks for any
  // nonzero status.
  EXPECT_NE(recmgr::move_file(built, target), 0);
}

}  // namespace
