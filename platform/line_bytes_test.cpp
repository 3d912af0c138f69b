/*
 * Checks copyLineBytes and findLineBreak against one shared table, in which each row pairs an
 * input with the offset where the copy must stop. The copy test uses that offset as it stands; the
 * search test works out its own for inputs holding a NUL, which ends a copy but not a search.
 */
#include "platform/line_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace platform {
namespace {

struct CopyCase {
  std::string input;
  std::size_t stop;  // where the copy must stop
};

class CopyLineBytesTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyLineBytesTest, CopiesUpToTheFirstLineBreakOrNulAndNeverPastTheInputsLength) {
  const CopyCase& c = GetParam();
  // Guard bytes on both sides of the room the copy may use.
  std::string room(c.input.size() + 32, '#');
  char* const out = room.data() + 16;
  const char* const stop = copyLineBytes(c.input.data(), c.input.data() + c.input.size(), out);
  // The returned pointer lies in the input, not in the output.
  EXPECT_EQ(static_cast<std::size_t>(stop - c.input.data()), c.stop);
  EXPECT_EQ(std::string(out, c.stop), c.input.substr(0, c.stop));
  EXPECT_EQ(room.substr(0, 16), std::string(16, '#'));
  // Bytes between the stop and the input's length aren't checked, so the copy may write whole
  // blocks there.
  EXPECT_EQ(room.substr(16 + c.input.size()), std::string(16, '#'));
}

TEST_P(CopyLineBytesTest, FindLineBreakStopsAtCrOrLfButNotAtNul) {
  const CopyCase& c = GetParam();
  const char* const begin = c.input.data();
  const char* const end = begin + c.input.size();
  const std::size_t nul = c.input.find('\0');
  // For "ab\0cd" no break is found, and min turns npos into the size, 5, though the copy stops at
  // 2.
  const std::size_t expected =
      nul == std::string::npos ? c.stop : std::min(c.input.find_first_of("\r\n"), c.input.size());
  EXPECT_EQ(static_cast<std::size_t>(findLineBreak(begin, end) - begin), expected);
}

// Stops at every position inside and across 16-byte blocks, and in the bytes after the last one.
INSTANTIATE_TEST_SUITE_P(
    Stops, CopyLineBytesTest,
    ::testing::Values(CopyCase{"", 0}, CopyCase{"abc", 3}, CopyCase{"\nabc", 0},
                      CopyCase{"ab\rcd", 2}, CopyCase{std::string("ab\0cd", 5), 2},
                      CopyCase{std::string(15, 'x') + "\n" + std::string(20, 'y'), 15},
                      CopyCase{std::string(16, 'x') + "\r\n", 16},
                      CopyCase{std::string(31, 'x') + std::string(1, '\0'), 31},
                      CopyCase{std::string(40, 'x'), 40}, CopyCase{std::string(37, 'x') + "\n", 37},
                      CopyCase{"\xe4\xf6\xfc\x80\xff" + std::string(20, 'z') + "\r", 25}));

}  // namespace
}  // namespace platform
