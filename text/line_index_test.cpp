#include "text/line_index.h"

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace text {
namespace {

// How far apart line starts are, as logs have them: lines of a few bytes (every block narrow),
// lines of a few hundred (16-bit blocks), and lines of several KB with now and then one past
// 4 GiB (32- and 64-bit blocks; only the numbers are kept, so no such text is made).
enum class Lines { Short, Mixed, Long };

std::uint64_t randomGap(std::mt19937_64& random, Lines lines) {
  switch (lines) {
    case Lines::Short:
      return random() % 12;
    case Lines::Mixed:
      return random() % 8 == 0 ? random() % 700 : random() % 200;
    case Lines::Long:
      break;
  }
  if (random() % 300 == 0)
    return (std::uint64_t{1} << 32) + random() % 1000;
  return random() % 4 == 0 ? random() % 5000 : random() % 300;
}

void expectSame(const LineIndex& index, const std::vector<std::uint64_t>& model) {
  ASSERT_EQ(index.size(), model.size());
  for (std::size_t at = 0; at < model.size(); ++at)
    ASSERT_EQ(index[at], model[at]) << "entry " << at;
  if (!model.empty()) {
    ASSERT_EQ(index.back(), model.back());
  }
  const auto upperBound = [&](std::uint64_t offset) {
    return static_cast<std::size_t>(std::upper_bound(model.begin(), model.end(), offset) -
                                    model.begin());
  };
  std::vector<std::uint64_t> offsets = {0, ~std::uint64_t{0}};
  for (const std::uint64_t entry : model)
    offsets.insert(offsets.end(), {entry - 1, entry, entry + 1});
  for (const std::uint64_t offset : offsets)
    ASSERT_EQ(index.upperBound(offset), upperBound(offset)) << "offset " << offset;
}

// Appends, shrinks and rewrites from the middle, as reloads of a changing log do, in every kind
// of line; after each step the index must read exactly as a plain vector of the same entries.
TEST(LineIndexTest, ReadsAsAPlainVectorThroughAppendsShrinksAndRewrites) {
  std::mt19937_64 random(20261214);
  for (const Lines lines : {Lines::Short, Lines::Mixed, Lines::Long}) {
    for (int run = 0; run < 6; ++run) {
      SCOPED_TRACE(testing::Message() << "lines " << static_cast<int>(lines) << " run " << run);
      LineIndex index;
      std::vector<std::uint64_t> model;
      const auto append = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
          const std::uint64_t start = model.empty() ? 0 : model.back() + randomGap(random, lines);
          model.push_back(start);
          index.push_back(start);
        }
      };
      for (int step = 0; step < 30; ++step) {
        const std::size_t size = model.size();
        switch (random() % 4) {
          case 0:  // a log that grows by a line or a block or two
            append(random() % 2 == 0 ? random() % 4 : random() % 400);
            break;
          case 1: {  // a rewrite from the middle, or a cut at a block's edge
            const std::size_t keep = random() % 3 == 0
                                         ? size / LineIndex::BlockLines * LineIndex::BlockLines
                                         : random() % (size + 1);
            model.resize(keep);
            index.truncate(keep);
            append(random() % 2 == 0 ? random() % 300 : 0);
            break;
          }
          case 2: {  // truncated, now and then to a block's edge
            const std::size_t keep = random() % 3 == 0
                                         ? size / LineIndex::BlockLines * LineIndex::BlockLines
                                         : random() % (size + 1);
            model.resize(keep);
            index.truncate(keep);
            break;
          }
          case 3:  // nothing changed but the reservation
            index.reserve(size + random() % 1000);
            break;
        }
        if (random() % 5 == 0)
          index.releaseUnused(0);
        expectSame(index, model);
      }
    }
  }
}

// Blocks whose offsets just fit a width, and just don't: every entry reads back.
TEST(LineIndexTest, BlocksAtTheEdgeOfEachWidthKeepTheirEntries) {
  struct Case {
    const char* name;
    std::size_t line;    // the line whose start is moved
    std::uint64_t from;  // to this far from the line before it (all others are 1 apart)
  };
  const Case cases[] = {
      {"a group of 16 lines over 255 bytes", 15, 255 - 14},
      {"a group of 16 lines over 256 bytes", 15, 256 - 14},
      {"the last group over 256 bytes", 127, 256 - 14},
      {"a block over 65535 bytes", 127, 65535 - 126},
      {"a block over 65536 bytes", 127, 65536 - 126},
      {"a block over 4 GiB - 1", 127, 0xffffffff - 126},
      {"a block over 4 GiB", 127, 0x100000000 - 126},
  };
  for (const Case& c : cases) {
    LineIndex index;
    std::vector<std::uint64_t> model;
    std::uint64_t start = 7;
    for (std::size_t line = 0; line < 3 * LineIndex::BlockLines + 5; ++line) {
      start += line % LineIndex::BlockLines == c.line ? c.from : 1;
      model.push_back(start);
      index.push_back(start);
    }
    SCOPED_TRACE(c.name);
    expectSame(index, model);
  }
}

// The point of the blocks: a log of short lines costs about a byte a line, one of ordinary lines
// about two; and what the memory check expects is never less than what they take.
TEST(LineIndexTest, TakesAboutAByteAShortLineAndTwoAnOrdinaryOne) {
  struct Case {
    std::uint64_t lineLength;
    double mostBytesPerLine;
  };
  for (const Case c : {Case{3, 1.25}, Case{7, 1.25}, Case{150, 2.2}, Case{400, 2.2}}) {
    constexpr std::size_t Lines = 100000;
    LineIndex index;
    std::mt19937_64 random(c.lineLength);
    std::uint64_t start = 0;
    for (std::size_t line = 0; line < Lines; ++line) {
      index.push_back(start);
      // Lines of about the given length, a third either way.
      start += c.lineLength - c.lineLength / 3 + random() % (2 * (c.lineLength / 3) + 1);
    }
    const std::uint64_t used = index.memoryUsed();
    EXPECT_LE(static_cast<double>(used) / Lines, c.mostBytesPerLine) << "lines of " << c.lineLength;
    EXPECT_GE(LineIndex::memoryFor(Lines, c.lineLength), used - sizeof index)
        << "lines of " << c.lineLength;
    // A rewrite from the middle reuses the room of what it dropped.
    std::vector<std::uint64_t> dropped;
    for (std::size_t line = Lines / 2; line < Lines; ++line)
      dropped.push_back(index[line]);
    index.truncate(Lines / 2);
    for (const std::uint64_t entry : dropped)
      index.push_back(entry);
    EXPECT_EQ(index.memoryUsed(), used) << "lines of " << c.lineLength;
  }
}

}  // namespace
}  // namespace text
