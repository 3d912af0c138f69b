#include "text/line_breaks.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/testing/reference_lines.h"

namespace text {
namespace {

TEST(LineBreaksTest, FindLineBreakStopsAtCrOrLfInAndAcrossBlocks) {
  struct Case {
    std::string text;
    std::size_t found;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\nabc", 0},
      {"ab\rcd", 2},
      {std::string("ab\0c\n", 5), 4},  // NUL is no line break
      {std::string(15, 'x') + "\n" + std::string(20, 'y'), 15},
      {std::string(16, 'x') + "\r\n", 16},
      {std::string(40, 'x'), 40},
      {std::string(37, 'x') + "\n", 37},
      {"\xe4\xf6\xfc\x80\xff" + std::string(20, 'z') + "\r", 25},
  };
  for (const Case& c : cases) {
    const char* begin = c.text.data();
    EXPECT_EQ(findLineBreak(begin, begin + c.text.size()) - begin, static_cast<long>(c.found))
        << ::testing::PrintToString(c.text);
  }
}

TEST(LineBreaksTest, TextEndsAtTheFirstNul) {
  EXPECT_EQ(untilNul(std::string_view("ab\0cd\0", 6)), "ab");
  EXPECT_EQ(untilNul(std::string_view("\0ab", 3)), "");
  EXPECT_EQ(untilNul("abc"), "abc");
  EXPECT_EQ(untilNul(std::string_view()), "");  // no data at all
}

TEST(LineBreaksTest, WithoutLineBreakDropsOneCrLfCrOrLf) {
  EXPECT_EQ(withoutLineBreak("a\r\n"), "a");
  EXPECT_EQ(withoutLineBreak("a\r"), "a");
  EXPECT_EQ(withoutLineBreak("a\n"), "a");
  EXPECT_EQ(withoutLineBreak("\n"), "");
  EXPECT_EQ(withoutLineBreak("a"), "a");
}

// Texts of the bytes that matter, with CR LF pairs and blocks cut at every place, indexed in
// pieces as a reader does chunk by chunk: the same starts as the plain loop finds in the whole.
TEST(LineBreaksTest, LineStartsFoundPieceByPieceMatchTheByteByByteRule) {
  std::mt19937 random(1234);
  const char alphabet[] = {'\r', '\n', 'a', 'b', ' ', '\xc3', '\xa4'};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const std::size_t length = random() % 80;
    for (std::size_t i = 0; i < length; ++i)
      text += alphabet[random() % (random() % 4 == 0 ? 2 : sizeof alphabet)];

    std::vector<std::uint64_t> starts;
    std::uint64_t scanned = 0;
    std::uint64_t available = 0;
    while (available < text.size()) {
      available = std::min<std::uint64_t>(text.size(), available + 1 + random() % 20);
      scanned = appendLineStarts(text, scanned, available, false, starts);
    }
    appendLineStarts(text, scanned, text.size(), true, starts);
    EXPECT_EQ(starts, testing::referenceLines(text).starts) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace text
