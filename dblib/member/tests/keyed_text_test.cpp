#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "dblib/member/keyed_text.h"
#include "dblib/pool/chunk.h"
#include "platform/dos/dos_heap.h"
#include "testsupport/member_pool_test_support.h"

namespace {

using namespace dblib;

// One text of a keyed text file as the tests write it.
struct Text {
  std::int16_t k1, k2, k3;
  std::string bytes;
  std::int16_t lines = -1;  // -1: count the CRs
};

void put16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A `qv3.str` written from its layout: the index length, the entries in key
// order (signed), then the texts.
std::string keyed_text_file(std::vector<Text> texts) {
  std::sort(texts.begin(), texts.end(), [](const Text& a, const Text& b) {
    return std::tie(a.k1, a.k2, a.k3) < std::tie(b.k1, b.k2, b.k3);
  });
  std::string out(4 + 16 * texts.size(), '\0');
  put32(out, 0, static_cast<std::uint32_t>(16 * texts.size()));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const Text& t = texts[i];
    std::size_t e = 4 + 16 * i;
    std::int16_t lines =
        t.lines >= 0 ? t.lines : static_cast<std::int16_t>(std::count(t.bytes.begin(), t.bytes.end(), '\r'));
    put16(out, e + 0, static_cast<std::uint16_t>(t.k1));
    put16(out, e + 2, static_cast<std::uint16_t>(t.k2));
    put16(out, e + 4, static_cast<std::uint16_t>(t.k3));
    put16(out, e + 6, static_cast<std::uint16_t>(lines));
    put32(out, e + 8, static_cast<std::uint32_t>(out.size()));
    put16(out, e + 12, static_cast<std::uint16_t>(t.bytes.size()));
    out += t.bytes;
  }
  return out;
}

std::vector<std::string> lines_of(const char* const* list) {
  std::vector<std::string> out;
  for (; *list; ++list) out.emplace_back(*list);
  return out;
}

class KeyedTextTest : public exttest::MemberImportPoolTest {
 protected:
  void TearDown() override {
    StrCacheControl(kStrCacheClose);
    MemberImportPoolTest::TearDown();
  }
  void open(const std::vector<Text>& texts) {
    scratch.write("qv3.str", keyed_text_file(texts));
    ASSERT_EQ(StrCacheControl(kStrCacheOpen, scratch.file("qv3.str")), 0);
  }
};

TEST_F(KeyedTextTest, OpeningAndClosing) {
  EXPECT_EQ(StrCacheControl(kStrCacheOpen, scratch.file("missing.str")), 1);
  EXPECT_EQ(str_cache_chunk(), nullptr);
  // A file too short for its index length is refused like a missing one.
  scratch.write("short.str", std::string("\x10\x00", 2));
  EXPECT_EQ(StrCacheControl(kStrCacheOpen, scratch.file("short.str")), 1);
  open({{1, 0, 0, "one\r"}});
  ASSERT_NE(str_cache_chunk(), nullptr);
  EXPECT_EQ(chunk_name(str_cache_chunk()), "StrCache");
  EXPECT_EQ(dos::heap_source(str_cache_chunk()), dos::HeapSource::Near);
  EXPECT_EQ(StrCacheControl(7), 0);
  EXPECT_EQ(StrCacheControl(kStrCacheClose), 0);
  EXPECT_EQ(str_cache_chunk(), nullptr);
  EXPECT_EQ(dos::heap_blocks_out(dos::HeapSource::Near), 0u);
  EXPECT_STREQ(StrCacheText(1, 0, 0), "?");
  // Without near-heap room for the pool.
  dos::heap_set_capacity(dos::HeapSource::Near, 6000);
  EXPECT_EQ(StrCacheControl(kStrCacheOpen, scratch.file("qv3.str")), -10);
}

TEST_F(KeyedTextTest, BinarySearchProbes) {
  open({{1, 1, 1, "a\r"}, {2, 2, 2, "b\r"}, {3, 3, 3, "c\r"}});
  std::uint32_t prefix = 0;
  ASSERT_EQ(StrCacheLookup(2, 2, 2, &prefix), 1);
  EXPECT_EQ(str_cache_last().probes, 1);
  EXPECT_EQ(StrCacheCompare(), 1);
  ASSERT_EQ(StrCacheLookup(1, 1, 1, &prefix), 1);
  EXPECT_EQ(str_cache_last().probes, 2);
  ASSERT_EQ(StrCacheLookup(3, 3, 3, &prefix), 1);
  EXPECT_EQ(str_cache_last().probes, 2);
  EXPECT_EQ(StrCacheLookup(3, 3, 4, &prefix), 0);
  EXPECT_EQ(StrCacheCompare(), 2);  // the last entry read is smaller
  EXPECT_EQ(StrCacheLookup(0, 0, 0, &prefix), 0);
  EXPECT_EQ(StrCacheCompare(), 3);
  // From the pool on the second call: no probe.
  ASSERT_EQ(StrCacheLookup(2, 2, 2, &prefix), 1);
  EXPECT_TRUE(str_cache_last().from_cache);
  EXPECT_EQ(str_cache_last().probes, 0);
}

TEST_F(KeyedTextTest, KeysCompareSigned) {
  open({{-5, 0, 0, "minus\r"}, {3, -1, 0, "three\r"}, {3, 1, 0, "plus\r"}, {300, 0, 0, "big\r"}});
  EXPECT_STREQ(StrCacheText(-5, 0, 0), "minus");
  EXPECT_STREQ(StrCacheText(3, -1, 0), "three");
  EXPECT_STREQ(StrCacheText(3, 1, 0), "plus");
  EXPECT_STREQ(StrCacheText(300, 0, 0), "big");
}

TEST_F(KeyedTextTest, MissingKeysFallBackToKeyFiveThenToAQuestionMark) {
  open({{5, 0, 0, "default\r"}});
  EXPECT_STREQ(StrCacheText(9, 9, 9), "default");
  StrCacheControl(kStrCacheClose);
  open({});
  EXPECT_STREQ(StrCacheText(9, 9, 9), "?");
  EXPECT_EQ(lines_of(StrCacheList(9, 9, 9)), (std::vector<std::string>{"?"}));
  const StrListCounted* counted = StrCacheListCounted(9, 9, 9);
  EXPECT_EQ(counted->count, 1);
  EXPECT_STREQ(counted->lines[0], "?");
  // An empty index reads nothing: the bytes behind it are texts.
  EXPECT_EQ(str_cache_last().probes, 0);
}

TEST_F(KeyedTextTest, OneLineTexts) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"word\r\n", "word \n"},  // the blank is not last: it stays
      {"word\r", "word"},       // one trailing blank goes
      {"a\rb\rc\r", "a b c"},
      {std::string("a\0b", 3), "ab"},  // NUL bytes dropped
      {"two  ", "two "},               // only one blank goes
      {"", ""},
  };
  std::vector<Text> texts;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    texts.push_back({static_cast<std::int16_t>(10 + i), 0, 0, cases[i].bytes});
  open(texts);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(StrCacheText(static_cast<std::int16_t>(10 + i), 0, 0), cases[i].text) << i;
  // From the pool the same, without a second trailing blank going.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(StrCacheText(static_cast<std::int16_t>(10 + i), 0, 0), cases[i].text) << i;
    EXPECT_TRUE(str_cache_last().from_cache);
  }
}

TEST_F(KeyedTextTest, LineEndTreatments) {
  const std::string text("A\r\rB\r\nC\0D\r", 11);
  open({{1, 0, 0, text}});
  EXPECT_EQ(std::string(StrCacheTextLf(1, 0, 0)), "A\n\nB\n\nCD\n");
  // The byte after each CR is kept whatever it is: the second CR, the LF.
  EXPECT_EQ(std::string(StrCacheTextNoCr(1, 0, 0)), "A\rB\nCD");
  EXPECT_EQ(std::string(StrCacheTextParagraphs(1, 0, 0)), "A\nB\nCD");
  EXPECT_EQ(std::string(StrCacheText(1, 0, 0)), "A  B \nCD");
}

TEST_F(KeyedTextTest, Lists) {
  open({{1, 0, 0, "one\rtwo\r"},
        {2, 0, 0, "one\rtwo"},
        {3, 0, 0, "a~b\r\r"},
        {4, 0, 0, ""},
        {5, 1, 0, "x\ry\rz\r", 1},  // the index undercounts the lines
        {6, 0, 0, "end~\r"}});
  EXPECT_EQ(lines_of(StrCacheList(1, 0, 0)), (std::vector<std::string>{"one", "two"}));
  // A last line without a CR is kept.
  EXPECT_EQ(lines_of(StrCacheList(2, 0, 0)), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(lines_of(StrCacheList(3, 0, 0)), (std::vector<std::string>{"a b", ""}));
  EXPECT_TRUE(lines_of(StrCacheList(4, 0, 0)).empty());
  // No more lines than the table has room for; the rest stays in the last.
  std::vector<std::string> cut = lines_of(StrCacheList(5, 1, 0));
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0], "x");
  EXPECT_EQ(StrCacheListCounted(5, 1, 0)->count, 2);
  EXPECT_EQ(lines_of(StrCacheList(6, 0, 0)), (std::vector<std::string>{"end "}));
  const StrListCounted* counted = StrCacheListCounted(1, 0, 0);
  EXPECT_EQ(counted->count, 2);
  EXPECT_STREQ(counted->lines[1], "two");
  EXPECT_EQ(counted->lines[2], nullptr);
  EXPECT_TRUE(str_cache_last().from_cache);
  // The prefix is (line count + 2) x 4 bytes.
  std::uint32_t prefix = 1;
  ASSERT_EQ(StrCacheLookup(3, 0, 0, &prefix), 1);
  EXPECT_EQ(prefix, 16u);
}

TEST_F(KeyedTextTest, EachGetterGetsItsOwnTreatment) {
  open({{1, 0, 0, "one\rtwo\r"}});
  EXPECT_STREQ(StrCacheText(1, 0, 0), "one two");
  EXPECT_EQ(lines_of(StrCacheList(1, 0, 0)), (std::vector<std::string>{"one", "two"}));
  EXPECT_FALSE(str_cache_last().from_cache);
  EXPECT_STREQ(StrCacheTextLf(1, 0, 0), "one\ntwo\n");
  EXPECT_STREQ(StrCacheText(1, 0, 0), "one two");
  EXPECT_STREQ(StrCacheText(1, 0, 0), "one two");
  EXPECT_TRUE(str_cache_last().from_cache);
}

TEST_F(KeyedTextTest, KeysSharingACacheIdGetTheirOwnTexts) {
  EXPECT_EQ(str_cache_id(1, 2, 3), str_cache_id(4097, 2, 3));
  EXPECT_EQ(str_cache_id(1, 2, 3), static_cast<std::int32_t>(0x00302001));
  EXPECT_EQ(str_cache_id(0x0FFF, 0xFF, 0x0FFF), static_cast<std::int32_t>(0xFFFFFFFFu));
  open({{1, 2, 3, "first\r"}, {4097, 2, 3, "second\r"}});
  EXPECT_STREQ(StrCacheText(1, 2, 3), "first");
  EXPECT_STREQ(StrCacheText(4097, 2, 3), "second");
  EXPECT_FALSE(str_cache_last().from_cache);
  EXPECT_STREQ(StrCacheText(1, 2, 3), "first");
}

TEST_F(KeyedTextTest, KeysWhoseCacheIdsAreTheLibrarysOwn) {
  // Cache ids 0, 1, 5 and 6: negated they would be the pool's own ids (a
  // text and its entry would meet, or the entry would be "free").
  open({{0, 0, 0, "zero\r"},
        {1, 0, 0, "one\r"},
        {5, 0, 0, "five\r"},
        {6, 0, 0, "six\r"},
        {0, 0, -1, "negative\r"}});
  for (int round = 0; round < 2; ++round) {
    EXPECT_STREQ(StrCacheText(0, 0, 0), "zero");
    EXPECT_STREQ(StrCacheText(1, 0, 0), "one");
    EXPECT_STREQ(StrCacheText(5, 0, 0), "five");
    EXPECT_STREQ(StrCacheText(6, 0, 0), "six");
    EXPECT_STREQ(StrCacheText(0, 0, -1), "negative");
  }
  EXPECT_GT(check_chunks(str_cache_chunk()), 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(KeyedTextTest, OldTextsMakeRoomAndATextTooLargeIsReported) {
  std::vector<Text> texts;
  for (int i = 0; i < 12; ++i)
    texts.push_back({static_cast<std::int16_t>(100 + i), 0, 0, std::string(1000, 'a' + i) + "\r"});
  texts.push_back({200, 0, 0, std::string(6000, 'x')});
  open(texts);
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 12; ++i) {
      std::string t = StrCacheText(static_cast<std::int16_t>(100 + i), 0, 0);
      EXPECT_EQ(t, std::string(1000, 'a' + i)) << i;
    }
  EXPECT_TRUE(errors.empty());
  EXPECT_STREQ(StrCacheText(200, 0, 0), "?");
  ASSERT_EQ(errors_with_code(170), 1);
  EXPECT_EQ(errors[0].routine, "StrCacheLookup");
  EXPECT_EQ(errors[0].values, "6032 5936");
  std::vector<std::string> log = log_lines();
  EXPECT_NE(std::find(log.begin(), log.end(), "dump_chunks(StrCache):"), log.end());
}

TEST_F(KeyedTextTest, DamagedFiles) {
  std::string file = keyed_text_file({{1, 0, 0, "one\r"}, {2, 0, 0, "two\r"}});
  // The second text's offset points past the end of the file.
  put32(file, 4 + 16 + 8, 100000);
  scratch.write("qv3.str", file);
  ASSERT_EQ(StrCacheControl(kStrCacheOpen, scratch.file("qv3.str")), 0);
  EXPECT_STREQ(StrCacheText(1, 0, 0), "one");
  EXPECT_STREQ(StrCacheText(2, 0, 0), "?");
  StrCacheControl(kStrCacheClose);
  // An index that claims more entries than the file holds: keys beyond its
  // end are not found, silently.
  std::string cut = keyed_text_file({{1, 0, 0, "one\r"}});
  put32(cut, 0, 16 * 1000);
  scratch.write("cut.str", cut);
  ASSERT_EQ(StrCacheControl(kStrCacheOpen, scratch.file("cut.str")), 0);
  EXPECT_STREQ(StrCacheText(9, 0, 0), "?");
  for (const std::string& line : log_lines()) EXPECT_NE(line, "UE STR");
  StrCacheControl(kStrCacheClose);
  // A text offset no seek can reach is a read failure: logged.
  std::string bad = keyed_text_file({{1, 0, 0, "one\r"}});
  put32(bad, 4 + 8, 0xFFFFFFFFu);
  scratch.write("bad.str", bad);
  ASSERT_EQ(StrCacheControl(kStrCacheOpen, scratch.file("bad.str")), 0);
  EXPECT_STREQ(StrCacheText(1, 0, 0), "?");
  std::vector<std::string> log = log_lines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "UE STR"), 1);
}

}  // namespace
