#include "text/running_totals.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace text {
namespace {

constexpr std::uint64_t NoLimit = 0xffffffff;

/// Usual counts held in a vector, as a text's line lengths would be: what lines count when they
/// are plain ASCII.
struct UsualFromVector {
  std::shared_ptr<std::vector<std::uint64_t>> totals;  // totals->at(n): lines 0 to n - 1 together
  std::uint64_t before(std::size_t line) const { return (*totals)[line]; }
};

/// The plain form: every line's running end.
struct Model {
  std::vector<std::uint64_t> ends;

  std::uint64_t total() const { return ends.empty() ? 0 : ends.back(); }
  std::uint64_t startOf(std::size_t line) const { return line == 0 ? 0 : ends[line - 1]; }
  std::size_t lineAt(std::uint64_t at) const {
    return static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), at) - ends.begin());
  }
};

template <typename Totals>
void expectSame(const Totals& totals, const Model& model) {
  ASSERT_EQ(totals.lines(), model.ends.size());
  ASSERT_EQ(totals.total(), model.total());
  std::vector<std::uint64_t> places = {model.total(), model.total() + 1};
  for (std::size_t line = 0; line <= model.ends.size(); ++line) {
    ASSERT_EQ(totals.startOf(line), model.startOf(line)) << "line " << line;
    const std::uint64_t start = model.startOf(line);
    places.insert(places.end(), {start, start + 1, start > 0 ? start - 1 : 0});
  }
  for (const std::uint64_t at : places)
    ASSERT_EQ(totals.lineAt(at), model.lineAt(at)) << "place " << at;
}

// Counts as display lines and characters come: mostly the usual, some more (a wrapped line, a
// line of umlauts), a few none, now and then a great many; or mostly a little more than usual
// (a log of long lines that wrap), with now and then one that counts the usual, fewer or many.
// Lines are added, forgotten from any line (in a sealed block, at a block's edge, in the tail) and
// counted again, and the lines counted again may count otherwise than before; after each step every
// start and every place must be found as in the plain running total.
TEST(RunningTotalsTest, MatchesAPlainRunningTotalThroughAddsAndForgets) {
  std::mt19937_64 random(20261214);
  const auto countLike = [&](std::uint64_t usual) -> std::uint64_t {
    switch (random() % 16) {
      case 0:
        return usual + 1 + random() % 4;
      case 1:
        return usual > 0 ? usual - 1 - random() % usual : 3;
      case 2:
        return random() % 50 == 0 ? 100000 + random() % 1000 : 0;
      default:
        return usual;
    }
  };
  for (const bool usualFromText : {false, true}) {
    for (int run = 0; run < 9; ++run) {
      SCOPED_TRACE(testing::Message()
                   << (usualFromText ? "characters" : "display lines") << " run " << run);
      // Lines change their usual count only where the text changed: from a forgotten line on.
      auto usual = std::make_shared<std::vector<std::uint64_t>>(1, 0);
      const auto usualOf = [&](std::size_t line) {
        while (usual->size() <= line + 1)
          usual->push_back(usual->back() + (usualFromText ? random() % 200 : 1));
        return (*usual)[line + 1] - (*usual)[line];
      };
      // Display lines a run is mostly one; a long run of ones makes blocks without extras.
      const bool mostlyUsual = run % 3 == 0;
      const bool mostlyWrapping = run % 3 == 1;
      BasicRunningTotals<UsualFromVector> totals(UsualFromVector{usual});
      Model model;
      const auto add = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
          const std::size_t line = model.ends.size();
          const std::uint64_t usualCount = usualOf(line);
          std::uint64_t next = countLike(usualCount);
          if (mostlyUsual && random() % 256 != 0)
            next = usualCount;
          else if (mostlyWrapping && random() % 64 != 0)
            next = usualCount + random() % (random() % 8 == 0 ? 256 : 4);
          ASSERT_TRUE(totals.add(next, NoLimit));
          model.ends.push_back(model.total() + next);
        }
      };
      for (int step = 0; step < 30; ++step) {
        const std::size_t lines = model.ends.size();
        if (random() % 3 == 0) {
          add(random() % 500);
        } else {
          const std::size_t from = random() % 3 == 0 ? lines / 128 * 128 : random() % (lines + 1);
          totals.forgetFrom(from);
          model.ends.resize(std::min(from, lines));
          usual->resize(std::min(usual->size(), from + 1));
          add(random() % 300);
        }
        expectSame(totals, model);
      }
    }
  }
}

// A total that would pass the limit counts nothing, in the tail and when a block is sealed.
TEST(RunningTotalsTest, ALineThatWouldPassTheLimitIsNotCounted) {
  RunningTotals totals;
  for (int line = 0; line < 128; ++line)
    ASSERT_TRUE(totals.add(1, 1000));
  EXPECT_FALSE(totals.add(873, 1000));
  EXPECT_EQ(totals.lines(), 128u);
  EXPECT_EQ(totals.total(), 128u);
  EXPECT_TRUE(totals.add(872, 1000));
  EXPECT_EQ(totals.startOf(128), 128u);
  EXPECT_EQ(totals.lineAt(999), 128u);
  EXPECT_EQ(totals.lineAt(1000), 129u);
}

// Lines that count as usual cost their block's share only: half a bit a line.
TEST(RunningTotalsTest, UsualLinesTakeAlmostNothing) {
  RunningTotals totals;
  constexpr std::size_t Lines = 1000000;
  for (std::size_t line = 0; line < Lines; ++line)
    totals.add(line % 1000 == 0 ? 3 : 1, NoLimit);
  EXPECT_LT(totals.memoryUsed(), Lines / 8);
  EXPECT_GE(RunningTotals::memoryFor(Lines), totals.memoryUsed() / 2);
}

// Where most lines wrap, each takes a byte and its share of its block's sums, not a list entry of
// four; a line that wraps past 255 display lines costs its block the list.
TEST(RunningTotalsTest, LinesThatWrapTakeAByteEach) {
  RunningTotals totals;
  constexpr std::size_t Lines = 1000000;
  for (std::size_t line = 0; line < Lines; ++line)
    totals.add(line % 7 == 0 ? 1 : 2 + line % 3, NoLimit);
  EXPECT_LT(totals.memoryUsed(), Lines * 3 / 2);
  EXPECT_GE(RunningTotals::memoryForWrapping(Lines), totals.memoryUsed() / 2);

  RunningTotals withLongLines;
  for (std::size_t line = 0; line < Lines; ++line)
    withLongLines.add(line % 128 == 5 ? 1000 : 2, NoLimit);
  EXPECT_GT(withLongLines.memoryUsed(), Lines * 4);
  EXPECT_EQ(withLongLines.startOf(6), 1010u);
  EXPECT_EQ(withLongLines.startOf(134), 1010u + 122 * 2 + 5 * 2 + 1000);
}

}  // namespace
}  // namespace text
