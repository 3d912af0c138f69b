/*
 * Holds the line estimate to exact counts where the range fits in two samples, and to lower and
 * upper bounds where only the two ends are read. Contents are built as strings and go through a
 * StringFile, so no case shares state with another.
 */
#include "text/line_estimate.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/string_file.h"

namespace text {
namespace {

std::uint64_t estimate(const std::string& content) {
  platform::testing::StringFile file(content);
  return estimateLineCount(file, 0, content.size());
}

// Whole copies only, so the result can pass `bytes` by up to one line less a byte; an empty `line`
// would never finish.
std::string repeated(const std::string& line, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes)
    text += line;
  return text;
}

TEST(LineEstimateTest, SmallFilesAreCountedExactly) {
  struct Case {
    std::string content;
    std::uint64_t lines;
  };
  // The run of 2 * LineSampleBytes breaks is the largest size still counted in full. The explicit
  // length 9 carries the NUL into the string: two breaks before it, plus one, give 3.
  const std::vector<Case> cases = {
      {"", 0},
      {"one", 1},
      {"one\r\ntwo\rthree\nfour", 4},
      {std::string(2 * LineSampleBytes, '\n'), 2 * LineSampleBytes + 1},
      {std::string("a\nb\n\0c\nd\n", 9), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 20));
    EXPECT_EQ(estimate(c.content), c.lines);
  }
}

TEST(LineEstimateTest, OnlyTheRangeAskedForCounts) {
  const std::string content = std::string(LineSampleBytes, '\n') + "one\ntwo\nthree";
  platform::testing::StringFile file(content);
  EXPECT_EQ(estimateLineCount(file, LineSampleBytes, content.size()), 3u);
  EXPECT_EQ(estimateLineCount(file, content.size(), content.size()), 0u);
}

TEST(LineEstimateTest, BigFilesAreWeighedAtTheirDenserEnd) {
  const std::size_t mib = std::size_t{1} << 20;
  const std::string line = "2026-12-14 10:00:00 INFO a line of ordinary length\n";
  const std::string uniformLog = repeated(line, 8 * mib);
  const std::uint64_t uniform = uniformLog.size() / line.size();
  struct Case {
    const char* name;
    std::string content;
    std::uint64_t atLeast;
    std::uint64_t atMost;
  };
  // One long line has no break in either sample, so each weighs 1 / (LineSampleBytes + 1): 8 MiB
  // gives 32, plus one is 33.
  const std::vector<Case> cases = {
      {"uniform", uniformLog, uniform, uniform + uniform / 100},
      {"short lines at the end", repeated(line, 7 * mib) + std::string(mib, '\n'), 8 * mib,
       8 * mib + 100},
      {"short lines at the start", std::string(mib, '\n') + repeated(line, 7 * mib), 8 * mib,
       8 * mib + 100},
      {"one long line", std::string(8 * mib, 'x'), 1, 64},
      // The text ends at the first NUL, within the first sample.
      {"text ends early", "a\nb\n" + std::string(8 * mib, '\0'), 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t lines = estimate(c.content);
    EXPECT_GE(lines, c.atLeast);
    EXPECT_LE(lines, c.atMost);
  }
}

}  // namespace
}  // namespace text
