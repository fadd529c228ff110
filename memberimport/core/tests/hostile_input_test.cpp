// Damaged and hostile outside input: session files cut at every byte,
// embedded-file directories that point anywhere or name other places,
// QIF and MYM files with odd lines. Every case must end with a documented
// result, write only inside its fields and target directory, and never
// hang.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "memberimport/convert/balance_sheet.h"
#include "memberimport/convert/plan_convert.h"
#include "memberimport/convert/portfolio_extract.h"
#include "memberimport/convert/tests/convert_test_support.h"
#include "memberimport/convert/tests/embedded_session.h"
#include "memberimport/core/mym_budget.h"
#include "memberimport/core/qif_budget.h"
#include "memberimport/core/tests/member_db_fixture.h"
#include "memberimport/dialogs/session_choice.h"
#include "memberimport/session/import_result.h"
#include "memberimport/session/session_records.h"
#include "memberimport/session/tests/session_file_builder.h"
#include "platform/dos/le_bytes.h"

namespace memberimport_test {
namespace {

using namespace memberimport;
namespace fs = std::filesystem;

// Every file and directory below `root`, relative to it, sorted.
std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.push_back(fs::relative(e.path(), root).string());
  // The directory iterator promises no order, so the comparisons with literal lists need the sort.
  std::sort(out.begin(), out.end());
  return out;
}

// A simple generator of the generated inputs.
struct XorShift {
  // Must not be 0: shifts and xors of zero give zero again, and each number would then be 0. The
  // seeds used below are all non-zero.
  std::uint32_t x;
  std::uint32_t next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  }
};

// A session of several kinds of records: whole, short into a large field,
// without a field, of another size, and the two text records.
std::string MixedSession() {
  // Each record is six header bytes and its data, so Name ends at byte 6 + 80 = 86 and the
  // password at 86 + 6 + 9 = 101. The tests count on these two coming first and on (9,3) coming
  // last; a record put before or after them changes the expected cuts.
  SessionFileBuilder b;
  b.Text(15, 5, 80, "Name").Text(15, 6, 9, "pw").F32(9, 1, 12.0f).Record(7, 94, std::string(100, 'z'));
  b.Record(14, 1, std::string(10, 'q')).Record(9, 2, std::string(8, 'm')).Record(13, 3, "abcd");
  b.F32(9, 3, 24.0f);
  return b.bytes;
}

class HostileSessionFileTest : public MemberDbTest {
 protected:
  // The caller owns the handle and closes it before the next call writes s.qv again. A failed open
  // is only an EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  dos::Handle Open(const std::string& bytes) {
    scratch.write("s.qv", bytes);
    dos::Handle h = -1;
    EXPECT_EQ(dos::open("s.qv", dos::Access::Read, &h), dos::kOk);
    return h;
  }
};

TEST_F(HostileSessionFileTest, LoadOfASessionCutAtEveryByteEndsKeepingTheWholeRecords) {
  const std::string full = MixedSession();
  // Runs from the empty file up to and including the whole one, hence <=.
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    // A new image for each cut, so that a value seen can only come from this load and not from an
    // earlier round.
    OldSessionImage image;
    dos::Handle h = Open(full.substr(0, cut));
    LoadOldSession(h, image);
    // A further call after the end still reports the end.
    EXPECT_EQ(TransferSessionRecord(h, image), 0);
    dos::close(h);
    // (9,3) is the last record: only the whole file fills it.
    EXPECT_EQ(SessionF32(image, 9, 3), cut == full.size() ? 24.0f : 0.0f);
    EXPECT_EQ(SessionF32(image, 9, 2), 0.0f);  // of another size: never loaded
    // A record cut inside its data leaves its field as it was.
    EXPECT_EQ(SessionText(image, 15, 5, 80), cut >= 86 ? "Name" : "");
  }
}

TEST_F(HostileSessionFileTest, RecordSearchOnASessionCutAtEveryByteEnds) {
  const std::string full = MixedSession();
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    OldSessionImage image;
    dos::Handle h = Open(full.substr(0, cut));
    // Both buffers start with a mark of their own, which shows that a search without a hit leaves
    // the caller's text alone.
    char name[80] = "unchanged";
    char password[9] = "same";
    const std::int16_t found_name = FindSessionRecord(h, image, 15, 5, name, sizeof name);
    const std::int16_t found_password = FindSessionRecord(h, image, 15, 6, password, sizeof password);
    dos::close(h);
    EXPECT_EQ(found_name, cut >= 86 ? 1 : 0);
    EXPECT_STREQ(name, cut >= 86 ? "Name" : "unchanged");
    // At a cut of 95, for example, the name is whole but the password's data is not: the first
    // search gives 1 and the second 0, with "same" still in its buffer.
    EXPECT_EQ(found_password, cut >= 86 + 15 ? 1 : 0);
    EXPECT_STREQ(password, cut >= 86 + 15 ? "pw" : "same");
  }
}

// A Header case states 0xFFFF bytes but holds far fewer, so the size in the file cannot be taken
// as the amount of data present. Read as a signed 16-bit number that size would be -1. What is
// checked is that loading returns and that the neighbouring fields (7,95) and (12,63) keep their
// empty values.
TEST_F(HostileSessionFileTest, HugeSizesAndOddPairsAreSkippedWithoutWritingPastAField) {
  struct Case {
    const char* what;
    SessionFileBuilder file;
  } cases[] = {
      {"largest size of a pair without a field", SessionFileBuilder().Header(14, 1, 0xFFFF, "x")},
      {"largest size of a large field", SessionFileBuilder().Header(7, 94, 0xFFFF, std::string(5000, 'y'))},
      {"longer than (12,62)", SessionFileBuilder().Record(12, 62, std::string(145, 'y'))},
      {"negative group and id", SessionFileBuilder().Record(-1, -1, "abc").F32(9, 1, 3.0f)},
      {"group 15 id 96", SessionFileBuilder().Record(15, 96, "abc").F32(9, 1, 3.0f)},
      {"size 0 records", SessionFileBuilder().Record(14, 1, "").Record(9, 1, "").F32(9, 1, 3.0f)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    OldSessionImage image;
    dos::Handle h = Open(c.file.bytes);
    LoadOldSession(h, image);
    dos::close(h);
    // The fields beside the large ones stay untouched.
    EXPECT_EQ(SessionF32(image, 7, 95), 0.0f);
    EXPECT_EQ(SessionText(image, 12, 63, 120), "");
  }
}

// ---------------------------------------------------------------------------
// QIF and MYM budget files.

class HostileBudgetFileTest : public MemberDbTest {
 protected:
  void SetUp() override {
    // The base class starts the database, which has to run before ResetBudget can work on it.
    MemberDbTest::SetUp();
    // After a fatal failure in SetUp gtest skips the test body, so no case runs on a budget that
    // was not reset.
    ASSERT_EQ(ResetBudget(), 0);
  }
  // The rewrite of qvbudget.qif either replaces it (0) or, for a file with
  // no transactions to rewrite, refuses it (3) and keeps it byte-equal.
  void expect_rewrite_replaces_or_keeps() {
    // Has to be read before the call, which may replace the file.
    const std::string before = scratch.read("qvbudget.qif");
    const std::int16_t w = RewriteQifTransactions(scratch.path() + "/");
    EXPECT_TRUE(w == kImportDone || w == kImportReadError) << w;
    if (w != kImportDone) {
      EXPECT_EQ(scratch.read("qvbudget.qif"), before);
    }
    // The work file must be gone on both ways out, replaced or refused.
    EXPECT_FALSE(scratch.exists("xxxx1234.txt"));
  }
};

// Far longer than the 29 characters a category name keeps, to show that long names, amounts and
// categories are cut or passed over.
const std::string kLong(300, 'A');

// As plain C strings these end at their first NUL, so the entry with \0 in it is filled in again
// by the test, by its index.
const char* const kOddQif[] = {
    "",
    "\x1a",
    "!Type:Cat",
    "!Type:Cat\nN",
    "!Type:Cat\nN\nD\nE\n^\n!Type:Bank\nT\nL\n^\n",
    "!Type:Cat\nNFood\nD",
    "!Type:Cat\nNFood\nE\n^\nNFood:X\n",
    ("!Type:Cat\nNFood\r\nE\r\n^\r\n!Type:Bank\r\nTabc\r\nLFood\r\nT-\r\nLFood\r\nT.\r\nLFood\r\nT1e999\r\n"
     "LFood\r\nT,,,,\r\nLFood\r\n^"),
    "!Type:Cat\nNFood\nE\n^\x1aNMore\nE\n^\n",
    "!Type:Cat\nN\0Food\nE\n^\n!Type:Bank\nT5\nL\0Foo\n^\n",
    "!Type:Cat\nNA\nE\n^\nNA\nE\n^\nNA\nE\n^\n!Type:Bank\nT1\nLA\n^\n",
    "!Type:Bank\n!Type:Cat\nNFood\nE\n^\n",
    "\n\n\n\r\r\r\n",
};

TEST_F(HostileBudgetFileTest, OddQuickenFilesEndWithADocumentedResult) {
  std::vector<std::string> texts(std::begin(kOddQif), std::end(kOddQif));
  static const char kNul[] = "!Type:Cat\nN\0Food\nE\n^\n!Type:Bank\nT5\nL\0Foo\n^\n";
  // Entry 9 came out of the table as "!Type:Cat\nN", cut at its NUL. Here it gets its full length,
  // which is sizeof less the NUL that ends the literal. An entry added to the table before it
  // moves this index.
  texts[9] = std::string(kNul, sizeof kNul - 1);
  texts.push_back("!Type:Cat\nN" + kLong + "\nE\n^\n!Type:Bank\nT" + kLong + "\nL" + kLong + "\n^\n");
  texts.push_back("!Type:Cat\nN" + kLong);  // no line end at all
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    // SetUp resets only once per test; without this the records of one text would still be listed
    // for the next.
    ASSERT_EQ(ResetBudget(), 0);
    scratch.write("qvbudget.qif", text);
    TextLines t;
    ASSERT_EQ(LoadTextLines("qvbudget.qif", &t), kImportDone);
    const std::int16_t r = ParseQifBudget(t);
    EXPECT_TRUE(r == kImportDone || r == kImportReadError) << r;
    // Every amount read is a finite number.
    for (const std::string& s : budget()) EXPECT_EQ(s.find("inf"), std::string::npos) << s;
    expect_rewrite_replaces_or_keeps();
  }
}

const char* const kOddMym[] = {
    "\x1a",
    "head",
    "head\n",
    "head\n\n\n",
    "head\n,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\n",
    "head\n:\n\"\"\n\":\":\":\n",
    "head\nFood,a,b,zz,yy,1e999,-1e999,nan,inf,0x10,--5,+.\n",
    "head\nFood,1,2,3\x1aWork,1,2,3\n",
    "head\r\nFood,1,2,3",
};

TEST_F(HostileBudgetFileTest, OddMymFilesEndWithADocumentedResult) {
  std::vector<std::string> texts(std::begin(kOddMym), std::end(kOddMym));
  // Major, minor and each value are overlong at once.
  texts.push_back("head\n" + kLong + ":" + kLong + "," + kLong + "," + kLong + "," + kLong + "\n");
  static const char kNul[] = "head\nF\0od:R\0nt,1,2,3\n";
  texts.push_back(std::string(kNul, sizeof kNul - 1));
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    // The first and the last month. In a short line the column of month 11 does not exist, and a
    // missing column counts as zero.
    for (int month : {0, 11}) {
      ASSERT_EQ(ResetBudget(), 0);
      scratch.write("qvbudget.txt", text);
      TextLines t;
      ASSERT_EQ(LoadTextLines("qvbudget.txt", &t), kImportDone);
      const std::int16_t r = ParseMymBudget(t, month);
      EXPECT_TRUE(r == kImportDone || r == kImportEmptyBudget) << r;
      for (const std::string& s : budget()) {
        // The search covers the whole listed record, names included, so a category whose name
        // contains "inf" or "nan" would fail here as well. The texts above have these words only
        // among their values.
        EXPECT_EQ(s.find("inf"), std::string::npos) << s;
        EXPECT_EQ(s.find("nan"), std::string::npos) << s;
      }
    }
    // Works on the file as written for the last month and may replace it. A read error is a proper
    // result here, as for a text that has no second line.
    const std::int16_t w = ReformatMymBudget(scratch.path() + "/");
    EXPECT_TRUE(w == kImportDone || w == kImportReadError) << w;
    EXPECT_FALSE(scratch.exists("xxxx1234.txt"));
  }
}

// Texts made of the pieces the parsers look for, in an order of a simple
// generator.
std::string GeneratedText(std::uint32_t seed) {
  // Three of the 25 pieces are line ends, "\n" being listed twice, so 60 pieces hold about seven
  // line ends on average. The Ctrl-Z is one in 25 and often ends the text early.
  static const char* const kPieces[] = {
      "N",           "D",  "E",    "I",    "^", "T",    "L",   "P",   "!Type:Cat", "!Type:Bank",
      "!Type:Class", ":",  ",",    "\"",   "-", "12.5", "1e3", "Tax", "Food",      "Opening Balance",
      "\n",          "\n", "\r\n", "\x1a", " "};
  std::string out;
  // The multiplier is odd, so different seeds give different states modulo 2^32, and the + 1 keeps
  // seed 0 from giving the zero state. Fixed seeds make a failing text come up again in the next
  // run.
  XorShift g{seed * 2654435761u + 1u};
  for (int i = 0; i < 60; ++i) out += kPieces[g.next() % (sizeof kPieces / sizeof kPieces[0])];
  return out;
}

TEST_F(HostileBudgetFileTest, GeneratedQuickenAndMymFilesEnd) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const std::string text = GeneratedText(seed);
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_EQ(ResetBudget(), 0);
    scratch.write("qvbudget.qif", text);
    // Both importers get the same text, so each one also meets the marks of the other's format.
    scratch.write("qvbudget.txt", text);
    TextLines q, m;
    ASSERT_EQ(LoadTextLines("qvbudget.qif", &q), kImportDone);
    ASSERT_EQ(LoadTextLines("qvbudget.txt", &m), kImportDone);
    const std::int16_t rq = ParseQifBudget(q);
    EXPECT_TRUE(rq == kImportDone || rq == kImportReadError) << rq;
    // Forty seeds take the month through all of 0 to 11. There is no reset after the QIF parse, so
    // this one starts on a budget that already has that parse's records.
    const std::int16_t rm = ParseMymBudget(m, static_cast<int>(seed % 12));
    EXPECT_TRUE(rm == kImportDone || rm == kImportEmptyBudget) << rm;
    expect_rewrite_replaces_or_keeps();
    const std::int16_t w = ReformatMymBudget(scratch.path() + "/");
    EXPECT_TRUE(w == kImportDone || w == kImportReadError) << w;
    EXPECT_FALSE(scratch.exists("xxxx1234.txt"));
  }
}

TEST_F(HostileBudgetFileTest, BudgetConversionOfAnImageOfAnyBytesEnds) {
  // As four-byte floats the fills give 0, about 3.4e38, a tiny negative number and NaN. Except for
  // 0x00 they also leave every text field without a terminating NUL.
  for (std::uint8_t fill : {0x00, 0x7F, 0x80, 0xFF}) {
    SCOPED_TRACE(static_cast<int>(fill));
    // SetUp does both resets only once, so each fill repeats them to start from the same state.
    ResetOldBudgetState();
    ASSERT_EQ(ResetBudget(), 0);
    OldSessionImage image;
    image.bytes.fill(fill);
    EXPECT_EQ(ConvertOldBudget(image), kImportDone);
    // The number of category records does not depend on the amounts: the all-zero image gives 51
    // too.
    EXPECT_EQ(categories().size(), 51u);
  }
}

// ---------------------------------------------------------------------------
// Embedded files and the conversions of a damaged image.

class HostileExtractTest : public convtest::ConvertTest {
 protected:
  // The target is a directory, though named like a file. It lies inside imp, so a file written one
  // level up, as "..\\X" asks for, would show in the tree of imp beside s.qv.
  void SetUp() override {
    ConvertTest::SetUp();
    fs::create_directories(scratch.file("imp/workport.por"));
  }
  // Loads the image first, because the extraction takes both the image and the open handle. The
  // image is the fixture's and is not cleared here: a caller that runs several sessions assigns a
  // new one before each, or fields of the previous session could remain. The value returned is
  // that of the extraction alone.
  std::int16_t Extract(const std::string& session) {
    scratch.write("imp/s.qv", session);
    dos::Handle h = -1;
    EXPECT_EQ(dos::open("imp/s.qv", dos::Access::Read, &h), dos::kOk);
    LoadOldSession(h, image);
    const std::int16_t r = ExtractPortfolioFiles(h, image, "imp\\workport.por");
    dos::close(h);
    return r;
  }
};

TEST_F(HostileExtractTest, NamesOfOtherPlacesWriteNothingOutsideTheTarget) {
  // Beside paths, drives and wildcards there are names that break the 8.3 form: ABCDEFGHI has nine
  // characters where eight fit, DBFX four where three fit, and others have an empty part, two dots
  // or a character not allowed.
  const char* const names[] = {"..\\X",        "C:\\X",  "..",      ".",      "../X", "/tmp/X", "A\\B",
                               "X\\..\\..\\Y", "A:B",    "*.*",     "A?.DBF", ".DBF", "A.",     "A..B",
                               "ABCDEFGHI.DB", "A.DBFX", "A B.DBF", "A\tB",   "\x7f", "A|B",    "A>B"};
  for (const char* n : names) {
    SCOPED_TRACE(n);
    image = OldSessionImage{};
    // The refused name comes first and OK.DBF second, so the test also shows that a refused entry
    // is skipped without an error and the entries after it are still written.
    EXPECT_EQ(Extract(convtest::EmbeddedSession({{n, "data"}, {"OK.DBF", "ok"}})), kImportDone);
    EXPECT_EQ(Tree(scratch.file("imp")),
              (std::vector<std::string>{"s.qv", "workport.por", "workport.por/OK.DBF"}));
    // Removed so that the next round has to write it anew to pass.
    fs::remove(scratch.file("imp/workport.por/OK.DBF"));
  }
  // A name of all 14 bytes without its NUL is no DOS name.
  image = OldSessionImage{};
  EXPECT_EQ(Extract(convtest::EmbeddedSession({{"ABCDEFGHIJKLMN", "data"}})), kImportDone);
  EXPECT_EQ(Tree(scratch.file("imp/workport.por")), std::vector<std::string>{});
}

// INT_MAX + 4 does not fit in 32 bits, so the end of an entry cannot be checked by plainly adding
// offset and size. INT_MIN + INT_MAX is -1 and does fit, but there the offset itself is negative.
// A negative size with a valid offset counts as done, not as an error.
TEST_F(HostileExtractTest, OffsetsAndSizesOutsideTheFileAreReadErrors) {
  struct Case {
    std::int32_t offset, size;
    std::int16_t result;
  } cases[] = {
      {-1, 4, kImportReadError},
      {INT_MAX, 4, kImportReadError},
      {INT_MAX, INT_MAX, kImportReadError},
      {INT_MIN, INT_MAX, kImportReadError},
      {0, INT_MAX, kImportReadError},
      {4, INT_MIN, kImportDone},
      {0, 1, kImportDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " " << c.size);
    image = OldSessionImage{};
    EXPECT_EQ(Extract(convtest::EmbeddedSession({{"A.DBF", "", c.offset, c.size}})), c.result);
    // Done leaves three paths: s.qv, the target and A.DBF. A read error leaves only the first two,
    // with no partly written A.DBF.
    EXPECT_EQ(Tree(scratch.file("imp")).size(), c.result == kImportDone ? 3u : 2u);
    // For a file that is not there, remove returns false and does not throw, so the error cases
    // need no check of their own.
    fs::remove(scratch.file("imp/workport.por/A.DBF"));
  }
}

// A session of records of any pair and size, with a directory whose
// entries name plain and other files at offsets anywhere near the file.
std::string GeneratedSession(std::uint32_t seed) {
  static const char* const kNames[] = {"A.DBF", "..\\A", "C:\\A", "B", "../B", "", "KDZSEC.DBF", "A.B.C"};
  XorShift g{seed * 2654435761u + 7u};
  SessionFileBuilder b;
  const int records = static_cast<int>(g.next() % 12);
  for (int i = 0; i < records; ++i) {
    // Groups run from -1 to 16 and ids from 0 to 99, so pairs without a field come up as well.
    const int group = static_cast<int>(g.next() % 18) - 1;
    const int id = static_cast<int>(g.next() % 100);
    const int field = OldSessionFieldPlace(group, id).size;
    const int pick = static_cast<int>(g.next() % 4);
    // The exact size, one byte more and one byte less are where a wrong comparison would show; the
    // fourth choice is any size from 0 to 599. For a field size of 0 the guard avoids -1, which
    // would turn into a huge length when cast to size_t.
    const int size = pick == 0   ? field
                     : pick == 1 ? field + 1
                     : pick == 2 ? (field > 0 ? field - 1 : 0)
                                 : static_cast<int>(g.next() % 600);
    std::string data(static_cast<std::size_t>(size), '\0');
    for (char& c : data) c = static_cast<char>(g.next());
    b.Record(group, id, data);
  }
  std::vector<convtest::EmbeddedFile> files;
  // Offsets run from -10 to length + 39 and sizes from -20 to 279. Without any records length is
  // 400, so the largest offset is 439.
  const std::int32_t length = static_cast<std::int32_t>(b.bytes.size()) + 400;
  for (int i = 0; i < 4; ++i)
    files.emplace_back(kNames[g.next() % 8], "", static_cast<std::int32_t>(g.next() % (length + 50)) - 10,
                       static_cast<std::int32_t>(g.next() % 300) - 20);
  std::string session = convtest::EmbeddedSession(files, b.bytes);
  // Sometimes cut anywhere.
  if (g.next() % 3 == 0) session.resize(g.next() % (session.size() + 1));
  return session;
}

TEST_F(HostileExtractTest, GeneratedSessionsWriteOnlyIntoTheTarget) {
  OpenPlanNames();
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    image = OldSessionImage{};
    // Emptied for each seed, so files of an earlier session cannot be taken for this one's.
    fs::remove_all(scratch.file("imp/workport.por"));
    fs::create_directories(scratch.file("imp/workport.por"));
    const std::int16_t r = Extract(GeneratedSession(seed));
    EXPECT_TRUE(r == kImportDone || r == kImportReadError || r == kImportNoEmbedded) << r;
    // rfind with position 0 can only match at the start, so the last condition means "begins with
    // workport.por/".
    for (const std::string& f : Tree(scratch.file("imp")))
      EXPECT_TRUE(f == "s.qv" || f == "workport.por" || f.rfind("workport.por/", 0) == 0) << f;
    // The conversions run whatever the extraction returned, on as much of the image as was loaded,
    // and still have to succeed.
    memory = convtest::MemoryStore{};
    EXPECT_EQ(ConvertBalanceSheet(image, memory.store()), kImportDone);
    EXPECT_EQ(ConvertPlans(image, memory.store()), kImportDone);
  }
}

TEST_F(HostileExtractTest, ConversionsOfAnImageOfAnyBytesStayInTheirRecords) {
  OpenPlanNames();
  for (std::uint8_t fill : {0x00, 0x7F, 0x80, 0xFF, 0x41}) {
    SCOPED_TRACE(static_cast<int>(fill));
    image.bytes.fill(fill);
    memory = convtest::MemoryStore{};
    std::vector<std::uint8_t> block(kBalanceSheetSize);
    // Gets only a pointer and no length, so the block must have the full kBalanceSheetSize bytes.
    BuildBalanceSheet(image, block.data());
    EXPECT_EQ(ConvertBalanceSheet(image, memory.store()), kImportDone);
    EXPECT_EQ(ConvertPlans(image, memory.store()), kImportDone);
  }
  // The fills above make all fields alike; these images give neighbouring fields different values.
  // Each seed starts the generator in another state.
  for (int seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE(seed);
    // Bytes of a simple generator: every field of its own odd value.
    XorShift g{2463534242u + static_cast<std::uint32_t>(seed)};
    for (std::uint8_t& b : image.bytes) b = static_cast<std::uint8_t>(g.next());
    memory = convtest::MemoryStore{};
    EXPECT_EQ(ConvertBalanceSheet(image, memory.store()), kImportDone);
    EXPECT_EQ(ConvertPlans(image, memory.store()), kImportDone);
  }
}

}  // namespace
}  // namespace memberimport_test
