#include "shell/find/line_windows.h"

#include <string>

#include <gtest/gtest.h>

#include "shell/text_area/wrap/byte_decoding.h"
#include "text/line_breaks.h"

// Counted a window at a time, with windows narrower than a character too, a line's columns are
// what decoding it whole gives: the byte of every column (one between a surrogate pair's halves at
// the pair's start, one past the end at the end, before the line break) and the columns between
// any two places where characters begin.

namespace {

/// Line 1 holds ASCII, an umlaut, CJK, an emoji (a surrogate pair), a stray byte and a truncated
/// sequence; it ends in CR LF.
const std::string Lines =
    "first\n"
    "a\xC3\xA4 \xE7\xA3\x81 \xF0\x9F\x98\x80x \x80y \xE7\xA3z\r\n"
    "last";

/// The byte of `column` in `line`: the last place where a character begins whose prefix decodes
/// to no more than `column` units.
std::uint64_t decodedByteOf(const text::LogText& text, std::size_t line, int column) {
  const std::string_view bytes = text::withoutLineBreak(text.line(line));
  std::size_t byte = 0;
  for (std::size_t at = 0; at <= bytes.size(); ++at) {
    if (characterBoundaryBefore(bytes, at) == at &&
        decodeLogBytes(bytes.substr(0, at)).size() <= column)
      byte = at;
  }
  return text.lineStart(line) + byte;
}

TEST(LineWindowsTest, ColumnsCountedAWindowAtATimeAreTheDecodedOnes) {
  text::LogText text;
  text.assign(Lines);
  const std::string line(text::withoutLineBreak(text.line(1)));
  const int length = static_cast<int>(decodeLogBytes(line).size());
  for (const std::size_t window : {1, 2, 3, 5, 64}) {
    SCOPED_TRACE(testing::Message() << window << " bytes a window");
    for (int column = -1; column <= length + 2; ++column) {
      SCOPED_TRACE(testing::Message() << "column " << column);
      EXPECT_EQ(byteOfColumn(text, 1, column, window, nullptr),
                decodedByteOf(text, 1, std::max(column, 0)));
    }
    EXPECT_EQ(byteOfColumn(text, 3, 0, window, nullptr), text.size()) << "past the last line";
    for (std::size_t from = 0; from <= line.size(); ++from) {
      for (std::size_t to = from; to <= line.size(); ++to) {
        if (characterBoundaryBefore(line, from) != from || characterBoundaryBefore(line, to) != to)
          continue;
        const std::uint64_t start = text.lineStart(1);
        EXPECT_EQ(columnsBetween(text, start + from, start + to, window, nullptr),
                  decodeLogBytes(std::string_view(line).substr(from, to - from)).size())
            << "bytes " << from << " to " << to;
      }
    }
  }
}

TEST(LineWindowsTest, ToldToStopTheyGiveNothing) {
  text::LogText text;
  text.assign(Lines);
  const std::atomic<bool> stop{true};
  EXPECT_EQ(byteOfColumn(text, 1, 5, 2, &stop), std::nullopt);
  EXPECT_EQ(columnsBetween(text, text.lineStart(1), text.lineStart(2), 2, &stop), std::nullopt);
  EXPECT_EQ(columnsBetween(text, 3, 3, 2, &stop), 0) << "nothing to count: nothing to stop";
}

}  // namespace
