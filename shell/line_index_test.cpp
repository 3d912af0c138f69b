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

// A text of many megabytes with odd line breaks in it (a CR LF, a lone CR or LF, LF CR, CR CR LF)
// comes out as a plain byte loop finds its lines.
TEST(LineIndexTest, BigTextsIndexAsAPlainScanDoes) {
  const std::vector<std::string> middles = {"\r\n", "\n", "\r", "\n\r", "\r\r\n", "ab"};
  const std::string filler = "0123456789 abcdefghijklmnopqrstuvwxyz\r\n";
  for (const std::string& middle : middles) {
    for (const int shift : {-1, 0, 1}) {
      std::string text;
      while (text.size() < (std::size_t{9} << 20))
        text += filler;
      const std::size_t at = static_cast<std::size_t>(static_cast<long>(text.size() / 2) + shift);
      text.replace(at, middle.size(), middle);
      text.replace(text.size() / 3, middle.size(), middle);

      std::vector<std::string> expected;
      std::string line;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
          expected.push_back(line);
          line.clear();
          if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        } else {
          line += text[i];
        }
      }
      if (!line.empty())
        expected.push_back(line);

      LineIndex index;
      index.rebuild(text);
      EXPECT_TRUE(linesOf(index, text) == expected)
          << testing::PrintToString(middle) << " shifted by " << shift;
    }
  }
}

}  // namespace
