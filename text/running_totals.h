#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace text {

/// What each line counts when nothing else is said: one (a line that takes one display line).
struct OnePerLine {
  /// The usual counts of lines 0 to `line` - 1 together.
  std::uint64_t before(std::size_t line) const { return line; }
};

/// A running total, over a text's lines, of something each line has (display lines, characters):
/// where each line starts in that count, and which line holds a given place in it. Most lines
/// count what `Usual` says (one display line; as many characters as bytes), so it keeps, per
/// block of 128 lines, the total before the block, and only for the lines that count otherwise
/// what they add: a log of lines that don't wrap takes half a bit a line; where most lines wrap,
/// a block keeps a byte a line instead of a 4-byte entry (1.25 bytes a line). A changed text is
/// counted again only from its first changed line. Totals take 32 bits, so a caller gives the
/// most a total may reach. Throws std::bad_alloc when memory can't be had.
template <typename Usual = OnePerLine>
class BasicRunningTotals {
 public:
  static constexpr std::size_t BlockLines = 128;

  explicit BasicRunningTotals(Usual usual = {}) : usual_(std::move(usual)) {}

  /// How many lines, from the first, are counted.
  std::size_t lines() const { return blocks_.size() * BlockLines + tailSize_; }
  /// The total of all lines counted.
  std::uint64_t total() const { return total_; }
  /// Where line `line` starts: the total of the lines before it, for `line` up to lines().
  std::uint64_t startOf(std::size_t line) const {
    if (line >= lines())
      return total_;
    const std::size_t block = line / BlockLines;
    const std::size_t within = line % BlockLines;
    if (block == blocks_.size())
      return within == 0 ? tailBefore_ : tailEnds_[within - 1];
    const Block& b = blocks_[block];
    // Sums that wrap past 32 bits come right again: the total they make fits.
    auto start =
        static_cast<std::uint32_t>(b.before + usual_.before(line) - usual_.before(line - within));
    const std::uint32_t* const extras = extrasOf(block);
    if (extras == nullptr)
      return start;
    if (isDense(b)) {
      const std::size_t group = within / GroupLines;
      start += extras[group];
      const auto* const counts = reinterpret_cast<const std::uint8_t*>(extras + Groups);
      for (std::size_t each = group * GroupLines; each < within; ++each)
        start += counts[each];
      return start;
    }
    std::size_t rank = 0;
    for (std::size_t word = 0; word < BitWords; ++word) {
      const std::size_t bits = std::min<std::size_t>(within - std::min(within, word * 32), 32);
      if (bits > 0)
        rank += static_cast<std::size_t>(std::popcount(
            bits == 32 ? extras[word] : extras[word] & ((std::uint32_t{1} << bits) - 1)));
    }
    if (rank > 0)
      start += extras[BitWords + rank - 1];
    return start;
  }
  /// The line that holds place `at`, the first whose lines together pass it; lines() for a place
  /// past the total.
  std::size_t lineAt(std::uint64_t at) const {
    if (at >= total_)
      return lines();
    // The last block starting at or before `at` holds it; the tail counts as one more block.
    const std::size_t blocks =
        static_cast<std::size_t>(std::upper_bound(blocks_.begin(), blocks_.end(), at,
                                                  [](std::uint64_t place, const Block& block) {
                                                    return place < block.before;
                                                  }) -
                                 blocks_.begin());
    if (blocks == blocks_.size() && at >= tailBefore_)
      return blocks * BlockLines +
             static_cast<std::size_t>(
                 std::upper_bound(tailEnds_.begin(), tailEnds_.begin() + tailSize_, at) -
                 tailEnds_.begin());
    std::size_t low = (blocks - 1) * BlockLines;
    std::size_t high = low + BlockLines - 1;  // the block's last line holds it if no other does
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (startOf(middle + 1) <= at)
        low = middle + 1;
      else
        high = middle;
    }
    return low;
  }

  /// Counts the next line as `count`. Returns false, counting nothing, when the total would then
  /// pass `limit` (which must fit in 32 bits).
  bool add(std::uint64_t count, std::uint64_t limit) {
    const std::uint64_t end = total_ + count;
    if (end > limit)
      return false;
    if (tailSize_ == BlockLines)
      seal();
    tailEnds_[tailSize_++] = end;
    total_ = end;
    return true;
  }
  /// Forgets lines `line` on.
  void forgetFrom(std::size_t line) {
    if (line >= lines())
      return;
    total_ = startOf(line);
    const std::size_t block = line / BlockLines;
    if (block < blocks_.size()) {
      // The block that holds the line becomes the tail again.
      for (std::size_t within = 0; within < line % BlockLines; ++within)
        tailEnds_[within] = startOf(block * BlockLines + within + 1);
      tailBefore_ = blocks_[block].before;
      extras_.resize(extrasStart(blocks_[block]));
      blocks_.resize(block);
    }
    tailSize_ = line % BlockLines;
  }

  /// The bytes these totals take now.
  std::uint64_t memoryUsed() const {
    return sizeof(*this) + blocks_.capacity() * sizeof(Block) +
           extras_.capacity() * sizeof(std::uint32_t);
  }
  /// About what `lines` more lines that all count as usual take.
  static std::uint64_t memoryFor(std::uint64_t lines) {
    return (lines + BlockLines - 1) / BlockLines * sizeof(Block);
  }
  /// At most what `lines` more lines take when most of them count a little more than usual.
  static std::uint64_t memoryForWrapping(std::uint64_t lines) {
    return (lines + BlockLines - 1) / BlockLines * (sizeof(Block) + DenseWords * 4) +
           sizeof(BasicRunningTotals);
  }

 private:
  struct Block {
    /// The total of the lines before the block.
    std::uint32_t before;
    /// Where the block's lines that count otherwise are listed in extras_, in one of two forms,
    /// told by the top bit. Sparse: a bit for each line (set where it counts otherwise), then for
    /// each such line in turn what those up to it count beyond the usual. Dense, where most lines
    /// count a little beyond the usual (lines that wrap): per group of 16 lines what those before
    /// it count beyond the usual, then a byte per line of what it does. A block with no such
    /// lines lists nothing.
    std::uint32_t extras;
  };
  static constexpr std::size_t BitWords = BlockLines / 32;
  static constexpr std::size_t GroupLines = 16;
  static constexpr std::size_t Groups = BlockLines / GroupLines;
  static constexpr std::size_t DenseWords = Groups + BlockLines / sizeof(std::uint32_t);
  static constexpr std::uint32_t DenseFlag = std::uint32_t{1} << 31;

  static bool isDense(const Block& block) { return (block.extras & DenseFlag) != 0; }
  static std::size_t extrasStart(const Block& block) { return block.extras & ~DenseFlag; }

  const std::uint32_t* extrasOf(std::size_t block) const {
    const std::size_t start = extrasStart(blocks_[block]);
    const std::size_t end =
        block + 1 < blocks_.size() ? extrasStart(blocks_[block + 1]) : extras_.size();
    return end == start ? nullptr : extras_.data() + start;
  }

  /// Writes the full tail as a block and empties the tail.
  void seal() {
    const std::size_t first = blocks_.size() * BlockLines;
    if (blocks_.size() == blocks_.capacity())
      blocks_.reserve(blocks_.size() + blocks_.size() / 2 + 1);
    std::array<std::uint32_t, BitWords + BlockLines> sparse{};
    std::array<std::uint32_t, DenseWords> dense{};
    auto* const denseCounts = reinterpret_cast<std::uint8_t*>(dense.data() + Groups);
    bool fitsDense = true;
    std::size_t others = 0;
    std::uint32_t beyond = 0;
    std::uint64_t previousEnd = tailBefore_;
    std::uint64_t usualBefore = usual_.before(first);
    for (std::size_t within = 0; within < BlockLines; ++within) {
      if (within % GroupLines == 0)
        dense[within / GroupLines] = beyond;
      const std::uint64_t count = tailEnds_[within] - previousEnd;
      const std::uint64_t usualEnd = usual_.before(first + within + 1);
      const std::uint64_t usualCount = usualEnd - usualBefore;
      if (count != usualCount) {
        sparse[within / 32] |= std::uint32_t{1} << (within % 32);
        beyond += static_cast<std::uint32_t>(count - usualCount);
        sparse[BitWords + others++] = beyond;
        // Fewer than usual (characters of UTF-8) or many more (a long line) need the sparse form.
        if (count < usualCount || count - usualCount > 0xff)
          fitsDense = false;
        else
          denseCounts[within] = static_cast<std::uint8_t>(count - usualCount);
      }
      previousEnd = tailEnds_[within];
      usualBefore = usualEnd;
    }
    auto at = static_cast<std::uint32_t>(extras_.size());
    if (fitsDense && BitWords + others > DenseWords) {
      extras_.insert(extras_.end(), dense.begin(), dense.end());
      at |= DenseFlag;
    } else if (others > 0) {
      extras_.insert(extras_.end(), sparse.begin(), sparse.begin() + BitWords + others);
    }
    blocks_.push_back({static_cast<std::uint32_t>(tailBefore_), at});
    tailBefore_ = total_;
    tailSize_ = 0;
  }

  Usual usual_;
  std::vector<Block> blocks_;
  std::vector<std::uint32_t> extras_;
  /// The lines after the last block, up to a block's: where each ends. A full tail is sealed
  /// when the next line comes.
  std::array<std::uint64_t, BlockLines> tailEnds_{};
  std::size_t tailSize_ = 0;
  /// The total of the lines before the tail.
  std::uint64_t tailBefore_ = 0;
  std::uint64_t total_ = 0;
};

using RunningTotals = BasicRunningTotals<>;

}  // namespace text
