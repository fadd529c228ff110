/*
 * Checks the log writer, the hex dump and the host hooks by their visible results: the bytes of a
 * log file, and the texts the fixture collects in debug, boxes and errors. The tests steer the
 * code through the shared library_settings(), where log_file holds the handle written to and
 * log_echo turns the echo on.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dblib/base/msg_log.h"
#include "testsupport/pool_test_support.h"

namespace {

using namespace dblib;
using pooltest::PoolTest;

using MsgLogTest = PoolTest;

TEST_F(MsgLogTest, LineEndsWithOneCrLfWithOrWithoutNewline) {
  EXPECT_EQ(log_line("total %d", 5), 0);
  EXPECT_EQ(log_line("total %d\n", 6), 0);
  EXPECT_EQ(log_bytes(), "total 5\r\ntotal 6\r\n");
}

TEST_F(MsgLogTest, EmptyFormatWritesNothing) {
  EXPECT_EQ(log_line("%s", ""), 0);  // a non-empty format still ends a line
  EXPECT_EQ(log_text(""), 0);
  EXPECT_EQ(log_bytes(), "\r\n");
}

TEST_F(MsgLogTest, InnerNewlinesBecomeCrLf) {
  log_line("a\nb");
  // A line break that is already CR LF must not grow into CR CR LF.
  log_line("c\r\nd");
  EXPECT_EQ(log_bytes(), "a\r\nb\r\nc\r\nd\r\n");
}

TEST_F(MsgLogTest, WithoutLogFileLinesAreDroppedButStillEchoed) {
  library_settings().log_file = -1;
  library_settings().log_echo = 1;
  EXPECT_EQ(log_line("x=%d\n", 3), 0);
  EXPECT_EQ(log_bytes(), "");
  ASSERT_EQ(debug.size(), 1u);
  EXPECT_EQ(debug[0], "x=3");
}

TEST_F(MsgLogTest, EchoNeverChangesTheCallersFormat) {
  library_settings().log_echo = 1;
  // A writable array, so that stripping the newline in place would show: the second call and the
  // final comparison would both see the changed format.
  char format[] = "value %d\n";
  log_line(format, 1);
  log_line(format, 2);
  EXPECT_STREQ(format, "value %d\n");
  EXPECT_EQ(debug, (std::vector<std::string>{"value 1", "value 2"}));
  EXPECT_EQ(log_bytes(), "value 1\r\nvalue 2\r\n");
}

TEST_F(MsgLogTest, WriteErrorIsReturned) {
  // Closing the handle first makes the write fail for real.
  dos::close(log_handle);
  library_settings().log_file = log_handle;  // now a closed handle
  EXPECT_NE(log_line("lost"), 0);
  log_handle = -1;
}

TEST_F(MsgLogTest, OpenForAppendKeepsEarlierLines) {
  scratch.write("deltas.log", "old line\r\n");
  int h = -1;
  ASSERT_EQ(open_log_for_append(scratch.file("deltas.log"), &h), 0);
  library_settings().log_file = h;
  log_line("new line");
  dos::close(h);
  EXPECT_EQ(scratch.read("deltas.log"), "old line\r\nnew line\r\n");
  ASSERT_EQ(open_log_for_append(scratch.file("fresh.log"), &h), 0);
  dos::close(h);
  EXPECT_TRUE(scratch.exists("fresh.log"));
  // The settings still hold the handle closed above; -1 keeps later log lines away from it.
  library_settings().log_file = -1;
}

TEST_F(MsgLogTest, HexDumpOfFourBytes) {
  const unsigned char bytes[] = {0x41, 0x42, 0x25, 0x00};
  log_hex_dump(bytes, 4);
  // The offset takes 5 columns and each of the 16 byte cells 3, so four bytes leave 12 blank cells
  // before the text. Byte 0x25 is a percent sign, which must come out as text and not act as a
  // format.
  std::string expect = "0000 41 42 25 00 " + std::string(12 * 3, ' ') + "AB%.";
  EXPECT_EQ(log_lines(), (std::vector<std::string>{expect}));
}

TEST_F(MsgLogTest, HexDumpOfSeventeenBytesHasTwoLines) {
  unsigned char bytes[17];
  for (int i = 0; i < 17; ++i) bytes[i] = static_cast<unsigned char>('a' + i);
  log_hex_dump(bytes, 17);
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 5u + 48u + 16u);
  EXPECT_EQ(lines[0], "0000 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 abcdefghijklmnop");
  EXPECT_EQ(lines[1], "0010 71 " + std::string(15 * 3, ' ') + "q");
}

TEST_F(MsgLogTest, HexDumpShowsControlAndHighBytesAsDots) {
  const unsigned char bytes[] = {0x1F, 0x20, 0x7E, 0x7F, 0xFF};
  log_hex_dump(bytes, 5);
  // Column 53 is 5 + 16 * 3, where the text part starts. 0x20 and 0x7E are the ends of the range
  // shown as it is; their neighbours 0x1F and 0x7F become dots.
  EXPECT_EQ(log_lines()[0].substr(53), ". ~..");
}

TEST_F(MsgLogTest, HexDumpOfNothing) {
  const unsigned char b = 1;
  log_hex_dump(&b, 0);
  log_hex_dump(&b, -3);
  EXPECT_EQ(log_bytes(), "");
}

TEST_F(MsgLogTest, HooksForwardFormattedTextAndEmptyHooksDoNothing) {
  DebugMessage("Today %s", "01/02/1995");
  MsgBox(2, "Class: %5d", 7);
  ProcessError(166, "alloc_chunk_units", 1, "Cache 10 3");
  EXPECT_EQ(debug, (std::vector<std::string>{"Today 01/02/1995"}));
  EXPECT_EQ(boxes, (std::vector<std::string>{"2:Class:     7"}));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].routine, "alloc_chunk_units");
  // With empty hooks there is nothing to compare: the three calls pass by returning.
  set_host_hooks({});
  DebugMessage("nothing");
  ProcessError(0, "x", 0);
  MsgBox(1, "y");
}

}  // namespace
