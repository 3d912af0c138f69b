#include "shell/line_index.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> linesOf(const LineIndex& index, std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t line = 0; line < index.lineCount(); ++line)
    lines.emplace_back(index.line(text, line));
  return lines;
}

struct SplitCase {
  std::string text;
  std::vector<std::string> lines;
};

TEST(LineIndexTest, SplitsAtEveryKindOfLineEnd) {
  const std::vector<SplitCase> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"\r\n", {""}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\r\n", {"a", ""}},
      {"\n\n", {"", ""}},
      {"a\r", {"a"}},
  };
  for (const SplitCase& split : cases) {
    LineIndex index;
    index.rebuild(split.text);
    EXPECT_EQ(linesOf(index, split.text), split.lines) << testing::PrintToString(split.text);
  }
}

// Every split point of a sample: the bytes before it indexed first, the rest appended, must index
// as the whole does. Catches an appended LF that turns a lone CR into CR LF, and a line the
// append continues.
TEST(LineIndexTest, ExtendingAtAnyPointMatchesIndexingWhole) {
  const std::string sample = "first\r\nsecond\rthird\n\r\nfourth\r\r\nlast";
  LineIndex whole;
  whole.rebuild(sample);
  for (std::size_t split = 0; split <= sample.size(); ++split) {
    const std::string_view head = std::string_view(sample).substr(0, split);
    LineIndex index;
    index.rebuild(head);
    const std::size_t firstChanged = index.extend(sample);
    EXPECT_EQ(linesOf(index, sample), linesOf(whole, sample)) << "split at " << split;
    // Lines before the reported one are untouched by the bytes appended.
    LineIndex headOnly;
    headOnly.rebuild(head);
    for (std::size_t line = 0; line < firstChanged; ++line)
      EXPECT_EQ(headOnly.line(head, line), index.line(sample, line)) << "split at " << split;
  }
}

}  // namespace
