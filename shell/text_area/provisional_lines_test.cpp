#include "shell/text_area/provisional_lines.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

// The numbering for now, against the counts it stands for: lines counted (the prefix and the
// tail) and settled count what they count, every other line one; settling a line moves only
// what comes after it.

namespace {

struct Numbering {
  std::vector<int> counts;  // what each line counts in the numbering for now
  text::RunningTotals prefix;
};

// Every place of `numbered` against the plain running sums of `counts`.
void expectNumbers(const ProvisionalLines& numbered, const Numbering& reference) {
  std::uint64_t start = 0;
  ASSERT_EQ(numbered.lines(), reference.counts.size());
  for (std::size_t line = 0; line < reference.counts.size(); ++line) {
    ASSERT_EQ(numbered.startOf(reference.prefix, line), start) << "line " << line;
    for (int part = 0; part < reference.counts[line]; ++part)
      ASSERT_EQ(numbered.lineAt(reference.prefix, start + part), line) << "line " << line;
    start += reference.counts[line];
  }
  EXPECT_EQ(numbered.total(), start);
  EXPECT_EQ(numbered.startOf(reference.prefix, reference.counts.size()), start);
  EXPECT_EQ(numbered.lineAt(reference.prefix, start), reference.counts.size());
}

TEST(ProvisionalLinesTest, NumbersGuessedLinesAsOneUntilSettled) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    const std::size_t lines = 1 + random() % 600;
    std::vector<int> real(lines);
    for (int& count : real)
      count = random() % 3 == 0 ? 1 + static_cast<int>(random() % 5) : 1;
    const std::size_t prefixLines = random() % (lines + 1);
    const std::size_t tailFrom = prefixLines + random() % (lines - prefixLines + 1);

    Numbering reference;
    reference.counts.assign(lines, 1);
    for (std::size_t line = 0; line < prefixLines; ++line) {
      reference.prefix.add(real[line], UINT32_MAX);
      reference.counts[line] = real[line];
    }
    const std::vector<int> tail(real.begin() + static_cast<std::ptrdiff_t>(tailFrom), real.end());
    for (std::size_t line = tailFrom; line < lines; ++line)
      reference.counts[line] = real[line];
    ProvisionalLines numbered(prefixLines, reference.prefix.total(), tailFrom, tail);
    expectNumbers(numbered, reference);

    for (int settle = 0; settle < 30; ++settle) {
      const std::size_t line = random() % lines;
      const bool guessed = line >= prefixLines && line < tailFrom && reference.counts[line] == 1 &&
                           numbered.guessed(line);
      const std::uint64_t before = numbered.startOf(reference.prefix, line);
      numbered.settle(line, real[line]);
      if (guessed)
        reference.counts[line] = real[line];
      EXPECT_FALSE(numbered.guessed(line));
      EXPECT_EQ(numbered.startOf(reference.prefix, line), before) << "moved what comes before";
      expectNumbers(numbered, reference);
    }
  }
}

TEST(ProvisionalLinesTest, OnlyLinesBetweenPrefixAndTailAreGuessed) {
  text::RunningTotals prefix;
  prefix.add(3, UINT32_MAX);
  prefix.add(2, UINT32_MAX);
  ProvisionalLines numbered(2, prefix.total(), 6, {4, 1});
  EXPECT_FALSE(numbered.guessed(1));
  EXPECT_TRUE(numbered.guessed(2));
  EXPECT_TRUE(numbered.guessed(5));
  EXPECT_FALSE(numbered.guessed(6));
  // A line counted already keeps its count, whatever it is told.
  numbered.settle(6, 9);
  EXPECT_EQ(numbered.total(), 5u + 4 + 4 + 1);
  numbered.settle(3, 7);
  EXPECT_EQ(numbered.total(), 5u + 4 + 6 + 4 + 1);
  EXPECT_EQ(numbered.lineAt(prefix, 5 + 1), 3u);
  EXPECT_EQ(numbered.lineAt(prefix, 5 + 1 + 6), 3u);
  EXPECT_EQ(numbered.lineAt(prefix, 5 + 1 + 7), 4u);
}

}  // namespace
