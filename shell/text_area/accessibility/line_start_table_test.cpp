#include "shell/text_area/accessibility/line_start_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Lines of the given lengths, and which of them the table asked for.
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

TEST(LineStartTableTest, FindsLinesByOffsetWithTheirLineBreaks) {
  Lines lines{{5, 0, 3}, {}};  // "hallo\n\nabc"
  LineStartTable table;
  table.countTo(3, lines.lengthOf());
  EXPECT_EQ(table.total(), 11u);
  const std::vector<std::uint64_t> starts = {0, 6, 7, 11};
  for (std::size_t line = 0; line < starts.size(); ++line)
    EXPECT_EQ(table.lineStart(line), starts[line]) << "line " << line;
  // Each offset to the line holding it; the line break belongs to its line.
  const std::vector<std::size_t> lineOf = {0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 3};
  for (std::uint64_t offset = 0; offset < lineOf.size(); ++offset)
    EXPECT_EQ(table.lineAt(offset), lineOf[offset]) << "offset " << offset;
}

TEST(LineStartTableTest, CountsAgainOnlyFromTheFirstChangedLine) {
  Lines lines{{4, 4, 4, 4}, {}};
  LineStartTable table;
  table.countTo(4, lines.lengthOf());
  table.countTo(4, lines.lengthOf());
  EXPECT_EQ(lines.asked, (std::vector<std::size_t>{0, 1, 2, 3})) << "counted once";

  // The last line grew and two came after it.
  lines.asked.clear();
  lines.lengths = {4, 4, 4, 9, 1, 2};
  table.forgetFrom(3);
  table.countTo(6, lines.lengthOf());
  EXPECT_EQ(lines.asked, (std::vector<std::size_t>{3, 4, 5}));
  EXPECT_EQ(table.total(), 3u * 5 + 10 + 2 + 3);
  EXPECT_EQ(table.lineAt(15), 3u);

  // A shorter text: nothing to count, the end moves back.
  lines.asked.clear();
  table.forgetFrom(1);
  table.countTo(1, lines.lengthOf());
  EXPECT_TRUE(lines.asked.empty());
  EXPECT_EQ(table.total(), 5u);
}

TEST(LineStartTableTest, StopsAtTheLargestOffsetAndGoesOnWhenThatLineChanges) {
  const std::uint64_t half = LineStartTable::MaxOffset / 2;
  Lines lines{{half, half, 7}, {}};  // the second line's break would be past the largest offset
  LineStartTable table;
  table.countTo(3, lines.lengthOf());
  EXPECT_TRUE(table.full());
  EXPECT_EQ(table.countedLines(), 1u);
  lines.asked.clear();
  table.countTo(3, lines.lengthOf());
  EXPECT_TRUE(lines.asked.empty()) << "a full table counts no further";

  lines.lengths = {half, 1, 7};
  table.forgetFrom(1);
  EXPECT_FALSE(table.full());
  table.countTo(3, lines.lengthOf());
  EXPECT_EQ(table.countedLines(), 3u);
  EXPECT_EQ(table.total(), half + 1 + 2 + 8);
}

}  // namespace
