#include "text/line_breaks.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/testing/reference_lines.h"

namespace text {
namespace {

TEST(LineBreaksTest, TheFirstLineBreakIsFoundInAndAcrossBlocks) {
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
    std::vector<std::uint64_t> starts;
    appendLineStarts(c.text, 0, c.text.size(), true, starts);
    std::size_t found = c.text.size();
    if (!starts.empty()) {
      found = starts.front() - 1;
      if (found > 0 && c.text[found] == '\n' && c.text[found - 1] == '\r')
        --found;
    }
    EXPECT_EQ(found, c.found) << ::testing::PrintToString(c.text);
  }
}

// Every CR and LF among 16 bytes and among fewer, whatever else the bytes hold (NUL, bytes above
// 127 that a signed compare would take for negative).
TEST(LineBreaksTest, LineBreaksAmongBytesAreEveryCrAndLf) {
  std::mt19937 random(16);
  const char alphabet[] = {'\r', '\n', 'a', '\0', '\x8d', '\x8a', '\xff', ' '};
  for (int round = 0; round < 500; ++round) {
    char bytes[16];
    for (char& byte : bytes)
      byte = alphabet[random() % sizeof alphabet];
    const std::size_t count = round % 2 == 0 ? 16 : random() % 17;
    unsigned expected = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (bytes[i] == '\r' || bytes[i] == '\n')
        expected |= 1u << i;
    }
    EXPECT_EQ(lineBreaksAmong(bytes, count), expected) << ::testing::PrintToString(bytes);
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
    const std::size_t length = random() % 200;
    for (std::size_t i = 0; i < length; ++i)
      text += alphabet[random() % (random() % 4 == 0 ? 2 : sizeof alphabet)];

    std::vector<std::uint64_t> starts;
    std::uint64_t scanned = 0;
    std::uint64_t available = 0;
    while (available < text.size()) {
      available = std::min<std::uint64_t>(text.size(), available + 1 + random() % 40);
      scanned = appendLineStarts(text, scanned, available, false, starts);
    }
    appendLineStarts(text, scanned, text.size(), true, starts);
    EXPECT_EQ(starts, testing::referenceLines(text).starts) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace text
