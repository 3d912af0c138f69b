#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/byte_buffer.h"

namespace text {

/// Where each line of a text starts, in little more than a byte a line for short lines: a list of
/// offsets that never decrease, kept in blocks of 128 with a 64-bit base each and the offsets
/// within a block as small numbers. Entry n is found in constant time, an offset's place by binary
/// search. Entries are only appended at the end or dropped from some entry on, so a changed end
/// touches only the last blocks. Throws std::bad_alloc when memory can't be had.
class LineIndex {
 public:
  static constexpr std::size_t BlockLines = 128;

  std::size_t size() const { return blocks_.size() * BlockLines + tailSize_; }
  bool empty() const { return size() == 0; }
  /// Entry `at`, for `at` below size().
  std::uint64_t operator[](std::size_t at) const {
    const std::size_t block = at / BlockLines;
    const std::size_t within = at % BlockLines;
    return block < blocks_.size() ? sealedEntry(block, within) : tail_[within];
  }
  /// The last entry; the index must not be empty.
  std::uint64_t back() const { return (*this)[size() - 1]; }
  /// The first entry past `offset` (size() when there is none).
  std::size_t upperBound(std::uint64_t offset) const;

  /// Appends `start`, which must not be less than back().
  void push_back(std::uint64_t start) {
    if (tailSize_ == BlockLines)
      seal();
    tail_[tailSize_++] = start;
  }
  /// Keeps the first `count` entries and drops the rest; `count` must not exceed size().
  void truncate(std::size_t count);
  /// Makes room for `entries` in all, so that reading a big text doesn't grow the index in steps.
  void reserve(std::size_t entries);
  /// Gives back the memory of dropped blocks once `worth` bytes or more could be.
  void releaseUnused(std::size_t worth);

  /// The bytes this index takes now.
  std::uint64_t memoryUsed() const;
  /// About what `entries` more entries take when lines are `lineLength` bytes long on average,
  /// erring on the larger side.
  static std::uint64_t memoryFor(std::uint64_t entries, std::uint64_t lineLength);

 private:
  /// How the offsets of a sealed block are kept, from the smallest to the widest.
  enum Width : std::uint64_t {
    /// Groups of 16 lines: where groups 1 to 7 start, in 16 bits from the base; where each line
    /// but a group's first starts, in 8 bits from its group's start.
    Narrow,
    /// Where each line but the first starts, in 16 bits from the base.
    Short,
    /// The same in 32 bits.
    Long,
    /// The same in 64 bits.
    Full,
  };
  static constexpr std::size_t GroupLines = 16;
  static constexpr std::size_t Groups = BlockLines / GroupLines;

  struct Block {
    std::uint64_t base;
    /// Where the block's offsets start in records_, times four, plus its Width.
    std::uint64_t record;
  };

  static std::size_t recordSize(Width width);
  template <typename T>
  static T load(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
  }

  std::uint64_t sealedEntry(std::size_t block, std::size_t within) const {
    const Block& b = blocks_[block];
    if (within == 0)
      return b.base;
    const char* const record = records_.data() + (b.record >> 2);
    switch (static_cast<Width>(b.record & 3)) {
      case Narrow: {
        const std::size_t group = within / GroupLines;
        const std::size_t inGroup = within % GroupLines;
        const std::uint64_t groupStart =
            group == 0 ? 0 : load<std::uint16_t>(record + 2 * (group - 1));
        const std::uint64_t line =
            inGroup == 0 ? 0
                         : static_cast<unsigned char>(
                               record[2 * (Groups - 1) + group * (GroupLines - 1) + inGroup - 1]);
        return b.base + groupStart + line;
      }
      case Short:
        return b.base + load<std::uint16_t>(record + 2 * (within - 1));
      case Long:
        return b.base + load<std::uint32_t>(record + 4 * (within - 1));
      case Full:
        break;
    }
    return b.base + load<std::uint64_t>(record + 8 * (within - 1));
  }
  /// Writes the full tail as a block and empties the tail.
  void seal();
  /// The tail's entries as a record of `width`, appended to records_.
  void writeRecord(Width width);

  std::vector<Block> blocks_;
  platform::ByteBuffer records_;
  /// The entries after the last block, up to a block's: a full tail is sealed when the next
  /// entry comes, so a failed seal leaves the index as it was.
  std::array<std::uint64_t, BlockLines> tail_{};
  std::size_t tailSize_ = 0;
};

}  // namespace text
