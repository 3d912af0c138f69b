#include "shell/text_area/character_index.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Lines of the given lengths, and which of them the index asked for.
struct Lines {
  std::vector<std::uint64_t> lengths;
  std::vector<std::size_t> asked;
  auto lengthOf() {
    return [this](std::size_t line) {
      asked.push_back(line);
      return lengths[line];
    };
  }
};

TEST(CharacterIndexTest, FindsLinesByOffsetWithTheirLineBreaks) {
  Lines lines{{5, 0, 3}, {}};  // "hallo\n\nabc"
  CharacterIndex index;
  index.countTo(3, lines.lengthOf());
  EXPECT_EQ(index.total(), 11u);
  const std::vector<std::uint64_t> starts = {0, 6, 7, 11};
  for (std::size_t line = 0; line < starts.size(); ++line)
    EXPECT_EQ(index.lineStart(line), starts[line]) << "line " << line;
  // Each offset to the line holding it; the line break belongs to its line.
  const std::vector<std::size_t> lineOf = {0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 3};
  for (std::uint64_t offset = 0; offset < lineOf.size(); ++offset)
    EXPECT_EQ(index.lineAt(offset), lineOf[offset]) << "offset " << offset;
}

TEST(CharacterIndexTest, CountsAgainOnlyFromTheFirstChangedLine) {
  Lines lines{{4, 4, 4, 4}, {}};
  CharacterIndex index;
  index.countTo(4, lines.lengthOf());
  index.countTo(4, lines.lengthOf());
  EXPECT_EQ(lines.asked, (std::vector<std::size_t>{0, 1, 2, 3})) << "counted once";

  // The last line grew and two came after it.
  lines.asked.clear();
  lines.lengths = {4, 4, 4, 9, 1, 2};
  index.forgetFrom(3);
  index.countTo(6, lines.lengthOf());
  EXPECT_EQ(lines.asked, (std::vector<std::size_t>{3, 4, 5}));
  EXPECT_EQ(index.total(), 3u * 5 + 10 + 2 + 3);
  EXPECT_EQ(index.lineAt(15), 3u);

  // A shorter text: nothing to count, the end moves back.
  lines.asked.clear();
  index.forgetFrom(1);
  index.countTo(1, lines.lengthOf());
  EXPECT_TRUE(lines.asked.empty());
  EXPECT_EQ(index.total(), 5u);
}

TEST(CharacterIndexTest, StopsAtTheLargestOffsetAndGoesOnWhenThatLineChanges) {
  const std::uint64_t half = CharacterIndex::MaxOffset / 2;
  Lines lines{{half, half, 7}, {}};  // the second line's break would be past the largest offset
  CharacterIndex index;
  index.countTo(3, lines.lengthOf());
  EXPECT_TRUE(index.full());
  EXPECT_EQ(index.countedLines(), 1u);
  lines.asked.clear();
  index.countTo(3, lines.lengthOf());
  EXPECT_TRUE(lines.asked.empty()) << "a full index counts no further";

  lines.lengths = {half, 1, 7};
  index.forgetFrom(1);
  EXPECT_FALSE(index.full());
  index.countTo(3, lines.lengthOf());
  EXPECT_EQ(index.countedLines(), 3u);
  EXPECT_EQ(index.total(), half + 1 + 2 + 8);
}

}  // namespace
