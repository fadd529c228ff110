/*
 * Tests how failures are raised, carried and reported: region nesting, clean-up with re-raise,
 * message handling, assertion texts, the text of each library code, and the last handler x_main.
 * Most tests raise inside a lambda or try block and compare the code and message that arrive. The
 * x_main tests capture standard output, since the report is printed there. Region depth is shared
 * state, so tests that nest regions also check that it has returned to 0.
 */
#include "dbase/table/exceptions.h"

#include <gtest/gtest.h>

#include "dbase/table/tests/table_support.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace dbase {

namespace {

using testdbf::code_of;

// Enters regions until `levels` are active, then one more; returns the code
// that reached the region at depth `levels`, or 0.
XErrorCode nest(int levels, int* deepest) {
  // Each level of the recursion holds its own region, so the regions stay active together and end
  // one by one as the calls return.
  XRegion region;
  *deepest = XRegion::depth();
  if (XRegion::depth() == levels) {
    try {
      // The constructor itself is expected to raise; the handler sits in the region at depth
      // `levels`, which shows that the failure arrives there.
      XRegion one_more;
    } catch (const XException& e) {
      return e.code;
    }
    return 0;
  }
  // The inner call's result passes up unchanged, so the first caller sees the code caught at the
  // deepest level.
  return nest(levels, deepest);
}

TEST(Exceptions, FiftyEightRegionsNestAndTheFiftyNinthRaisesInTheFiftyEighth) {
  ASSERT_EQ(XRegion::depth(), 0);
  int deepest = 0;
  EXPECT_EQ(nest(kXMaxRegions, &deepest), kXFramesFull);
  EXPECT_EQ(deepest, 58);
  EXPECT_EQ(XRegion::depth(), 0);
}

// The inner guard must run its clean-up exactly once and then let the same code go on to the outer
// catch.
TEST(Exceptions, HandlerCleansUpAndReraisesToTheEnclosingRegion) {
  int cleaned = 0;
  XErrorCode outer =
      code_of([&] { x_guarded([&] { x_raise(0x3004, std::string_view("inner")); }, [&] { ++cleaned; }); });
  EXPECT_EQ(outer, 0x3004);
  EXPECT_EQ(cleaned, 1);
  EXPECT_EQ(XRegion::depth(), 0);
}

// Three cases: 100 characters arrive as the first 79, an empty message is present but empty, and a
// raise by code alone carries no message at all.
TEST(Exceptions, MessagesAreCutTo79AndAbsentDiffersFromEmpty) {
  try {
    x_raise(0x1001, std::string(100, 'x'));
  } catch (const XException& e) {
    ASSERT_TRUE(e.message);
    EXPECT_EQ(*e.message, std::string(79, 'x'));
  }
  try {
    x_raise(0x1001, std::string_view(""));
  } catch (const XException& e) {
    ASSERT_TRUE(e.message);
    EXPECT_EQ(*e.message, "");
  }
  try {
    x_raise_code(0x1001);
  } catch (const XException& e) {
    EXPECT_FALSE(e.message);
  }
}

// An errno of 0 is turned into kXAssert, with or without a file name, while a real errno value
// passes through as the code.
TEST(Exceptions, ErrnoZeroNeverRaisesZero) {
  EXPECT_EQ(code_of([] { x_raise_errno(0); }), kXAssert);
  EXPECT_EQ(code_of([] { x_raise_errno(ENOENT); }), ENOENT);
  EXPECT_EQ(code_of([] { x_raise_oserr(0, "a.dbf"); }), kXAssert);
}

TEST(Exceptions, AssertionCarriesSourceAndLine) {
  try {
    x_assert_fail(kXAssert, "xfree", 59);
  } catch (const XException& e) {
    EXPECT_EQ(e.code, kXAssert);
    EXPECT_EQ(e.message.value_or(""), "Source file xfree, Line 59");
  }
  // The errno form keeps the errno value as its code but builds the same source-and-line message.
  try {
    x_assert_errno(EACCES, "dbopen", 12);
  } catch (const XException& e) {
    EXPECT_EQ(e.code, EACCES);
    EXPECT_EQ(e.message.value_or(""), "Source file dbopen, Line 12");
  }
}

TEST(ErrorText, CodesAndTheirTexts) {
  EXPECT_STREQ(x_errtext(2), std::strerror(2));
  EXPECT_STREQ(x_errtext(0x5000), "Unknown exception: 5000");
  // A negative code never indexes the errno texts; it prints as 16 bits.
  EXPECT_STREQ(x_errtext(-1), "Unknown exception: FFFF");
  EXPECT_STREQ(x_errtext(0x300E), "Not a dBASE III table");
  // 0x1011 and 0x4011 lie near used codes but have no text, so they must fall back to the
  // hexadecimal form.
  EXPECT_STREQ(x_errtext(0x1011), "Unknown exception: 1011");
  EXPECT_STREQ(x_errtext(0x4011), "Unknown exception: 4011");
}

// Builds the list of codes from ranges with their gaps left out, then requires that none of them
// gets the fallback text. It does not compare the texts with each other.
TEST(ErrorText, EveryLibraryCodeHasItsOwnText) {
  std::vector<int> codes = {0x1000, 0x1001, 0x1008, 0x1009, 0x100A, 0x100B, 0x100C};
  for (int c = 0x3001; c <= 0x3015; ++c)
    if (c != 0x3002 && c != 0x3003) codes.push_back(c);
  for (int c = 0x4001; c <= 0x404D; ++c) {
    bool gap = c == 0x4011 || c == 0x4019 || c == 0x4022 || c == 0x4026 || c == 0x4027 || c == 0x402C ||
               (c >= 0x4034 && c <= 0x4043);
    if (!gap) codes.push_back(c);
  }
  for (int c = 0x12C1; c <= 0x12C4; ++c) codes.push_back(c);
  // Guards the list itself: 7 single codes, 21 - 2 = 19 from 0x3001, 77 - 22 = 55 from 0x4001 and
  // 4 from 0x12C1 make 85.
  EXPECT_EQ(codes.size(), 85u);
  for (int c : codes)
    EXPECT_EQ(std::string(x_errtext(static_cast<XErrorCode>(c))).find("Unknown exception"), std::string::npos)
        << std::hex << c;
}

// The size counts the NUL, so 6 bytes hold five characters of the long text.
TEST(Exceptions, CopynAlwaysTerminates) {
  char buf[6];
  std::memset(buf, 'z', sizeof buf);
  EXPECT_STREQ(x_copyn(buf, "abcdefgh", sizeof buf), "abcde");
  EXPECT_STREQ(x_copyn(buf, "ab", sizeof buf), "ab");
  // This byte held 'e' after the first copy; finding NUL shows that a short copy also clears the
  // bytes behind its end.
  EXPECT_EQ(buf[4], '\0');
}

TEST(Uncaught, PrintsBothLinesAfterTheCleanUpAndGivesExitCode1) {
  std::string order;
  testing::internal::CaptureStdout();
  // The lambda has no return statement, so its int result type must be written out; it would
  // otherwise be deduced as void.
  int rc = x_main([]() -> int { x_raise(0x5000, std::string_view("kdzsec.dbf")); },
                  [&] {
                    std::fflush(stdout);
                    order += "cleanup;";
                  });
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(order, "cleanup;");
  EXPECT_EQ(out, "Error: Unknown exception: 5000\nMessage: kdzsec.dbf\n");
}

// A raise without a message prints the error line alone. An errno code prints the system's text
// for it, with the file name on the message line in the case it was given.
TEST(Uncaught, NoMessageLineWithoutAMessageAndErrnoTexts) {
  testing::internal::CaptureStdout();
  int rc = x_main([]() -> int { x_raise_code(0x5000); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Unknown exception: 5000\n");
  EXPECT_EQ(rc, 1);
  testing::internal::CaptureStdout();
  rc = x_main([]() -> int { x_raise_oserr(ENOENT, "C:\\Data\\KDZSEC.DBF"); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string("Error: ") + std::strerror(ENOENT) + "\nMessage: C:\\Data\\KDZSEC.DBF\n");
  EXPECT_EQ(rc, 1);
}

// The clean-up belongs to the failure path: a body that returns 4 yields 4, and the clean-up is
// not called.
TEST(Uncaught, ABodyThatEndsNormallyKeepsItsExitCode) {
  bool cleaned = false;
  EXPECT_EQ(x_main([] { return 4; }, [&] { cleaned = true; }), 4);
  EXPECT_FALSE(cleaned);
}

TEST(Uncaught, TheProcessEndsWithExitCode1) {
  // The statement runs in a child process, so std::exit ends that child and not the test program,
  // and the real exit status can be checked.
  EXPECT_EXIT(std::exit(x_main([]() -> int { x_raise_code(0x1001); })), testing::ExitedWithCode(1), "");
}

}  // namespace

}  // namespace dbase
