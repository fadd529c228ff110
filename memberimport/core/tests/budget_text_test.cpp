/*
 * Checks the text layer the budget importers stand on: reading a number from the front of a
 * string, reading lines from a loaded file, and replacing a file by way of a work file.
 * LoadTextLines takes the file into a TextLines, which GetLine, TellLine and SeekLine then move
 * through. BeginBudgetRewrite loads the old text, RewriteText adds to the new one, and
 * FinishBudgetRewrite is given the result so far, which decides whether the new text takes the old
 * one's place.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "memberimport/core/budget_text.h"
#include "memberimport/session/import_result.h"
#include "testsupport/scratch_dir.h"

namespace memberimport_test {
namespace {

using namespace memberimport;

// The longest valid start counts: "7e" is 7 because its exponent has no digits. "inf", "nan",
// "0x10" and "1e400" are expected as 0, where a C99 atof gives infinity, NaN, 16 and infinity.
TEST(LeadingNumberTest, ReadsAsAtofDoes) {
  const std::pair<const char*, double> cases[] = {
      {"12.5", 12.5}, {"  -500", -500}, {"+3", 3},    {"1.5e2x", 150}, {"7e", 7},
      {".25", 0.25},  {"abc", 0},       {"", 0},      {"-", 0},        {"inf", 0},
      {"nan", 0},     {"0x10", 0},      {"1e400", 0}, {"12,5", 12},    {" 42 ", 42},
  };
  for (auto [text, value] : cases) EXPECT_EQ(LeadingNumber(text), value) << text;
}

TEST(TextLinesTest, LinesAsFgetsReadsThemInTextMode) {
  testsupport::ScratchDir dir;
  // The Ctrl-Z stands in a literal of its own, since a hex escape runs on: "\x1aafter" would take
  // the a and f as further digits.
  dir.write("t.txt", std::string("ab\r\ncdefgh\r\nlast") + "\x1a" + "after");
  TextLines t;
  ASSERT_EQ(LoadTextLines(dir.file("t.txt"), &t), kImportDone);
  std::string line;
  ASSERT_TRUE(GetLine(t, &line, 80));
  EXPECT_EQ(line, "ab\n");
  const std::size_t pos = TellLine(t);
  ASSERT_TRUE(GetLine(t, &line, 4));  // three characters at most
  EXPECT_EQ(line, "cde");
  ASSERT_TRUE(GetLine(t, &line, 80));
  EXPECT_EQ(line, "fgh\n");
  ASSERT_TRUE(GetLine(t, &line, 80));
  EXPECT_EQ(line, "last");  // the Ctrl-Z ends the text
  EXPECT_FALSE(GetLine(t, &line, 80));
  // Going back works even after the end was reported.
  SeekLine(t, pos);
  ASSERT_TRUE(GetLine(t, &line, 80));
  EXPECT_EQ(line, "cdefgh\n");
  EXPECT_EQ(LoadTextLines(dir.file("none.txt"), &t), kImportInputMissing);
}

TEST(BudgetRewriteTest, ReplacesTheFileOnlyAfterACompleteRewrite) {
  testsupport::ScratchDir dir;
  const std::string prefix = dir.path() + "/";
  dir.write("b.txt", "old");
  BudgetRewrite rw;
  TextLines in;
  EXPECT_EQ(BeginBudgetRewrite(prefix, "none.txt", &rw, &in), kImportInputMissing);
  ASSERT_EQ(BeginBudgetRewrite(prefix, "b.txt", &rw, &in), kImportDone);
  EXPECT_EQ(in.text, "old");
  ASSERT_TRUE(RewriteText(rw, "new\n"));
  // An error handed in comes back unchanged, and the old file stays.
  EXPECT_EQ(FinishBudgetRewrite(rw, kImportReadError), kImportReadError);
  EXPECT_EQ(dir.read("b.txt"), "old");
  EXPECT_FALSE(dir.exists("xxxx1234.txt"));

  ASSERT_EQ(BeginBudgetRewrite(prefix, "b.txt", &rw, &in), kImportDone);
  ASSERT_TRUE(RewriteText(rw, "new\n"));
  EXPECT_EQ(FinishBudgetRewrite(rw, kImportDone), kImportDone);
  // RewriteText was given LF; the file on disk gets CR LF.
  EXPECT_EQ(dir.read("b.txt"), "new\r\n");
  EXPECT_FALSE(dir.exists("xxxx1234.txt"));

  // The budget file gone before the end: the rewritten text takes its
  // name all the same (nothing is deleted first).
  dir.write("gone.txt", "x");
  ASSERT_EQ(BeginBudgetRewrite(prefix, "gone.txt", &rw, &in), kImportDone);
  ASSERT_TRUE(RewriteText(rw, "new\n"));
  std::filesystem::remove(dir.file("gone.txt"));
  EXPECT_EQ(FinishBudgetRewrite(rw, kImportDone), kImportDone);
  EXPECT_EQ(dir.read("gone.txt"), "new\r\n");
  // A name that cannot be taken over (a directory holding a file came in
  // the file's place): 17, that place untouched and the work file gone.
  dir.write("busy.txt", "x");
  ASSERT_EQ(BeginBudgetRewrite(prefix, "busy.txt", &rw, &in), kImportDone);
  std::filesystem::remove(dir.file("busy.txt"));
  std::filesystem::create_directory(dir.file("busy.txt"));
  dir.write("busy.txt/kept", "k");
  EXPECT_EQ(FinishBudgetRewrite(rw, kImportDone), kImportRenameFailed);
  EXPECT_EQ(dir.read("busy.txt/kept"), "k");
  EXPECT_FALSE(dir.exists("xxxx1234.txt"));
}

}  // namespace
}  // namespace memberimport_test
