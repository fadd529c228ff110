// Field patch commands applied to one object's record.
#include <gtest/gtest.h>

#include "deltas/core/tests/process_fixture.h"

using namespace deltatest;
using namespace deltas;

namespace {

// These tests check how field patch commands change the bytes of a stored record. Make creates an
// object with a known record image. Patch then sends the command bytes through a scratch file and
// a DeltaStream into ProcessNonRecordCommands, and returns the record as it stands afterwards. A
// test compares that string at fixed offsets, so an expected value that spans neighbouring
// elements also shows they were left alone. The width table, the array shift and the locator cache
// are tested by direct calls, without an object.
class FieldPatchTest : public ProcessTest {
 protected:
  // A new object of the class with the record given (zeros past it).
  dblib::ObjectNumber Make(std::int16_t cls, const std::string& rec) {
    // The copy below has no length check, so rec must not be longer than the class's record.
    dblib::ObjectNumber o = dblib::DMNewObject(cls);
    std::uint8_t* p = dblib::DMObjectData(o);
    std::memcpy(p, rec.data(), rec.size());
    dblib::DMUnlockObject(o);
    return o;
  }
  // Applies the command bytes to the object; the record afterwards.
  std::string Patch(std::int16_t cls, dblib::ObjectNumber o, const DeltaBytes& cmds,
                    std::int16_t* changed_out = nullptr, DeltaStream* keep = nullptr) {
    EXPECT_EQ(dos::write_file(scratch.file("cmds.bin"), cmds.bytes), dos::kOk);
    DeltaStream local;
    // A caller that passes keep gets the stream back still open, at the position where the run
    // stopped, and must close it.
    DeltaStream* s = keep ? keep : &local;
    EXPECT_EQ(OpenDeltaStream(scratch.file("cmds.bin"), s), dos::kOk);
    // Starting at -1 lets a test tell "set to 0" from "never set".
    std::int16_t changed = -1;
    std::uint8_t* rec = dblib::DMObjectData(o);
    std::uint8_t* c = dblib::DMGetClass(cls);
    ProcessNonRecordCommands(&changed, s, cls, o, rec, c);
    dblib::DMReleaseClass(cls);
    if (changed_out) *changed_out = changed;
    if (!keep) CloseDeltaStream(s);
    // The record length by class, with 104 for a class not named here. The copy below reads this
    // many bytes, so a test on a class with a shorter record needs its own entry.
    const std::size_t n = cls == 3080 ? 330 : cls == 3070 ? 400 : cls == 3110 ? 100 : 104;
    (void)n;
    std::uint8_t* p = dblib::DMObjectData(o);
    std::string out(reinterpret_cast<char*>(p), n);
    dblib::DMUnlockObject(o);
    return out;
  }
  // Encodes with the same i16 as the commands do, so record images and command values can be
  // compared byte for byte.
  static std::string Shorts(std::initializer_list<int> v) {
    DeltaBytes b;
    for (int x : v) b.i16(x);
    return b.bytes;
  }
};

// In groups such as 110 and 120 the last digit picks the width: 0 to 4 give 1, 2, 4, 4 and 8
// bytes. The 140 and 230 groups differ: 141 and 231 give 4, 142 and 232 give 8. Zero covers
// unknown commands and also valid ones without an element width, such as 190.
TEST(CommandValueWidth, Table) {
  struct {
    int command, width;
  } const cases[] = {{110, 1}, {111, 2}, {112, 4}, {113, 4}, {114, 8}, {115, 0}, {120, 1},
                     {124, 8}, {134, 8}, {140, 1}, {141, 4}, {142, 8}, {143, 0}, {150, 0},
                     {160, 1}, {172, 4}, {183, 4}, {190, 0}, {204, 8}, {210, 1}, {222, 4},
                     {230, 1}, {231, 4}, {232, 8}, {240, 0}, {127, 0}, {250, 0}, {'d', 0}};
  for (const auto& c : cases) EXPECT_EQ(CommandValueWidth(c.command), c.width) << c.command;
}

TEST(ShiftArrayElements, MovesUpAndDropsTheLast) {
  std::uint8_t f[8] = {1, 0, 2, 0, 3, 0, 4, 0};
  // Command 131 means 2-byte elements. The shift leaves the old value in the freed first slot,
  // hence 1, 1, 2, 3; storing the pushed value is a separate step.
  ShiftArrayElements(131, f, 4, 1);
  EXPECT_EQ(std::vector<int>(f, f + 8), (std::vector<int>{1, 0, 1, 0, 2, 0, 3, 0}));
  ShiftArrayElements(131, f, 4, 4);  // everything falls off: nothing moves
  EXPECT_EQ(f[2], 1);
}

TEST_F(FieldPatchTest, TheCommandFormsWriteWhereTheirLocatorsSay) {
  // 3110: a 3 x 4 grid of shorts at 72 (attribute 4, 12 elements), a text
  // of 40 characters at 2 (attribute 2). The class has no derived fields.
  std::string base(100, '\0');
  base.replace(72, 24, Shorts({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  struct Case {
    const char* what;
    DeltaBytes cmds;
    std::size_t offset;
    std::string expect;
  };
  const std::string twelve = Shorts({12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
  const std::string forty(40, 'T');
  std::vector<Case> cases;
  cases.push_back({"110+1 whole field", DeltaBytes{}.byte(111).i16(4).raw(twelve), 72, twelve});
  // Element 2 lies at 72 + 2 * 2 = 76.
  cases.push_back(
      {"120+1 element 2", DeltaBytes{}.byte(121).i16(4).byte(2).i16(77), 72, Shorts({1, 2, 77, 4})});
  cases.push_back({"130+1 push", DeltaBytes{}.byte(131).i16(4).i16(9), 72,
                   Shorts({9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})});
  // The command carries no length: the 40 comes from the attribute, and the stream must supply
  // that many bytes.
  cases.push_back({"140 first count bytes", DeltaBytes{}.byte(140).i16(2).raw(forty), 2, forty});
  cases.push_back({"160+1 at offset", DeltaBytes{}.byte(161).i16(74).i16(-5), 72, Shorts({1, -5, 3})});
  // The index counts elements, not bytes: 72 + 5 * 2 = 82.
  cases.push_back({"170+1 offset + index", DeltaBytes{}.byte(171).i16(72).byte(5).i16(66), 72,
                   Shorts({1, 2, 3, 4, 5, 66, 7})});
  // The count 3 bounds the shift: 1, 2, 3 become 0, 1, 2, the 3 drops out, and 4 and 5 stay.
  cases.push_back(
      {"180+1 push into array", DeltaBytes{}.byte(181).i16(72).i16(3).i16(0), 72, Shorts({0, 1, 2, 4, 5})});
  cases.push_back({"190 bytes", DeltaBytes{}.byte(190).i16(0).i16(10).raw("0123456789"), 0, "0123456789"});
  // From here the commands repeat the 110 to 140 forms with the attribute number in one byte
  // instead of two.
  cases.push_back({"200+1 byte attribute", DeltaBytes{}.byte(201).byte(4).raw(twelve), 72, twelve});
  cases.push_back({"210+1 byte attribute element", DeltaBytes{}.byte(211).byte(4).byte(0).i16(50), 72,
                   Shorts({50, 2, 3})});
  cases.push_back(
      {"220+1 byte attribute push", DeltaBytes{}.byte(221).byte(4).i16(11), 72, Shorts({11, 1, 2, 3})});
  cases.push_back({"230 byte attribute bytes", DeltaBytes{}.byte(230).byte(2).raw(forty), 2, forty});
  for (auto& c : cases) {
    // A new object for each case keeps one command's result out of the next.
    dblib::ObjectNumber o = Make(3110, base);
    std::int16_t changed = -1;
    std::string r = Patch(3110, o, c.cmds, &changed);
    EXPECT_EQ(r.substr(c.offset, c.expect.size()), c.expect) << c.what;
    EXPECT_EQ(changed, 1) << c.what;
    dblib::DMRelease(o);
  }
}

TEST_F(FieldPatchTest, PushOfNLongsAndOfAnArrayAtAnOffset) {
  // 3070: 12 floats at 346 (attribute 15), pushed as 4-byte elements.
  std::string base(400, '\0');
  DeltaBytes abc;
  for (int i = 0; i < 12; ++i) abc.i32(100 + i);
  base.replace(346, 48, abc.bytes);
  dblib::ObjectNumber o = Make(3070, base);
  std::string r = Patch(3070, o, DeltaBytes{}.byte(141).i16(15).i16(2).i32(7).i32(8));
  EXPECT_EQ(I32(r, 346), 7);
  EXPECT_EQ(I32(r, 350), 8);
  EXPECT_EQ(I32(r, 354), 100);
  // Two pushed values move the rest up by two, so the last slot, 346 + 11 * 4, holds what was
  // element 9. The values 110 and 111 are dropped.
  EXPECT_EQ(I32(r, 390), 109);
  // 180 + 2 at offset 40 with 6 elements: the six longs move up by one.
  DeltaBytes six;
  for (int i = 1; i <= 6; ++i) six.i32(i);
  std::string b2(330, '\0');
  b2.replace(40, 24, six.bytes);
  dblib::ObjectNumber p = Make(3080, b2);
  r = Patch(3080, p, DeltaBytes{}.byte(182).i16(40).i16(6).i32(99));
  EXPECT_EQ((std::vector<int>{I32(r, 40), I32(r, 44), I32(r, 48), I32(r, 60)}),
            (std::vector<int>{99, 1, 2, 5}));
  // Offset 64 is the first byte past the six elements; a shift that ran too far would leave the
  // dropped 6 here.
  EXPECT_EQ(I32(r, 64), 0);
}

TEST_F(FieldPatchTest, InvalidCommandsAreLoggedOneByteAtATime) {
  dblib::ObjectNumber o = Make(3080, std::string(330, '\0'));
  std::int16_t changed = 0;
  std::string r =
      Patch(3080, o, DeltaBytes{}.byte(127).byte(250).byte(190).i16(0).i16(2).raw("OK"), &changed);
  EXPECT_TRUE(LogHas("ProcessNonRecordCommands(): invalid command 127"));
  // The byte 250 is reported as a signed value: 250 - 256 = -6.
  EXPECT_TRUE(LogHas("ProcessNonRecordCommands(): invalid command -6"));
  // This holds because each invalid command uses up its own byte and no more, so the 190 is read
  // in step.
  EXPECT_EQ(r.substr(0, 2), "OK");
  EXPECT_EQ(changed, 1);
}

TEST_F(FieldPatchTest, CommandsOutsideTheRecordWriteNothingAndKeepTheStreamInStep) {
  std::string base(100, '\0');
  base.replace(72, 24, Shorts({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  dblib::ObjectNumber o = Make(3110, base);
  DeltaBytes d;
  // Element 12 would start at 72 + 24 = 96, past the field but still within the 100-byte record,
  // so the limit tested is the field's count. The 190 command starts inside the record and would
  // end at 105; it must be refused whole, not cut to fit.
  d.byte(121)
      .i16(4)
      .byte(12)
      .i16(111)  // element 12 of 12
      .byte(121)
      .i16(4)
      .byte(200)
      .i16(112)  // element index 200
      .byte(190)
      .i16(95)
      .i16(10)
      .raw("0123456789")  // past the record's end
      .byte(161)
      .i16(-2)
      .i16(113)  // negative offset
      .byte(121)
      .i16(99)
      .byte(0)
      .i16(114)  // an attribute the class lacks
      .byte(190)
      .i16(0)
      .i16(3)
      .raw("END");
  std::string r = Patch(3110, o, d);
  EXPECT_EQ(r.substr(72, 24), base.substr(72, 24));
  // The last command lands only if the value bytes of the five refused ones were consumed.
  EXPECT_EQ(r.substr(0, 3), "END");
  EXPECT_EQ(r.substr(96), std::string(4, '\0'));
  int rejected = 0;
  for (const auto& line : log_lines()) rejected += line.find("outside the record") != std::string::npos;
  EXPECT_EQ(rejected, 5);
}

TEST_F(FieldPatchTest, TheRunEndsAtTheNextItemCodeAndStepsBack) {
  dblib::ObjectNumber o = Make(3080, std::string(330, '\0'));
  DeltaStream s;
  std::int16_t changed = 0;
  Patch(3080, o, DeltaBytes{}.byte(190).i16(0).i16(1).raw("X").byte('g').byte(190), &changed, &s);
  EXPECT_EQ(changed, 1);
  // The 'g' that ended the run is still unread, so the caller can take it as the next item.
  EXPECT_EQ(ReadDeltaByte(&s), 'g');
  CloseDeltaStream(&s);
  // No command at all: nothing changed, nothing written.
  dblib::ObjectNumber p = Make(3080, std::string(330, '\0'));
  Patch(3080, p, DeltaBytes{}.byte('e'), &changed);
  EXPECT_EQ(changed, 0);
}

TEST_F(FieldPatchTest, LocatorsAreCachedUntilTheCacheIsCleared) {
  FieldLocator a = LocateAttribute(3080, 16);
  EXPECT_EQ(a.offset, 152);
  EXPECT_EQ(a.count, 6);
  FieldLocator g = LocateAttribute(3110, 4);  // a 3 x 4 grid
  EXPECT_EQ(g.offset, 72);
  EXPECT_EQ(g.count, 12);
  LocateAttribute(3080, 16);
  LocateAttribute(3070, 15);
  // Four lookups give three entries, since 3080/16 was asked for twice. The count also relies on
  // the cache being empty when the test starts.
  EXPECT_EQ(LocatorCacheCount(), 3);
  EXPECT_EQ(LocateAttribute(3080, 99).offset, -1);
  // A failed lookup takes an entry too.
  EXPECT_EQ(LocatorCacheCount(), 4);
  ClearLocatorCache();
  EXPECT_EQ(LocatorCacheCount(), 0);
  // A SET_CLASS_INDEX item empties the cache.
  LocateAttribute(3080, 16);
  ASSERT_EQ(Apply(DeltaBytes{}.select(3100)), 0);
  EXPECT_EQ(LocatorCacheCount(), 0);
}

}  // namespace
