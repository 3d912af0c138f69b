#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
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
  std::uint64_t back() const { return tailSize_ > 0 ? tail_[tailSize_ - 1] : (*this)[size() - 1]; }
  /// Entries `at` and `at` + 1, or `at` and `past` when `at` is the last: where a line starts and
  /// where the next one does, found at once.
  std::pair<std::uint64_t, std::uint64_t> entryAndNext(std::size_t at, std::uint64_t past) const {
    const std::size_t block = at / BlockLines;
    const std::size_t within = at % BlockLines;
    if (block == blocks_.size())
      return {tail_[within], within + 1 < tailSize_ ? tail_[within + 1] : past};
    if (within + 1 < BlockLines)
      return sealedPair(block, within);
    return {sealedEntry(block, within), block + 1 < blocks_.size() ? blocks_[block + 1].base()
                                        : tailSize_ > 0            ? tail_[0]
                                                                   : past};
  }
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
    /// Groups of 16 lines: where each group starts, in 16 bits from the base; where each line
    /// starts, in 8 bits from its group's start.
    Narrow,
    /// Where each line starts, in 16 bits from the base.
    Short,
    /// The same in 32 bits.
    Long,
    /// The same in 64 bits.
    Full,
  };
  static constexpr std::size_t GroupLines = 16;
  static constexpr std::size_t Groups = BlockLines / GroupLines;

  /// A sealed block in 12 bytes: its base (the first entry, below 2^62) and Width in 64 bits,
  /// and where its record starts in records_, in units of RecordUnit bytes.
  struct Block {
    std::uint32_t baseAndWidth[2];
    std::uint32_t record;

    Block(std::uint64_t base, Width width, std::size_t recordAt)
        : record(static_cast<std::uint32_t>(recordAt / RecordUnit)) {
      const std::uint64_t word = base | static_cast<std::uint64_t>(width) << 62;
      std::memcpy(baseAndWidth, &word, sizeof word);
    }
    std::uint64_t word() const { return load<std::uint64_t>(baseAndWidth); }
    std::uint64_t base() const { return word() & (~std::uint64_t{0} >> 2); }
    Width width() const { return static_cast<Width>(word() >> 62); }
    std::size_t recordAt() const { return std::size_t{record} * RecordUnit; }
  };
  static_assert(sizeof(Block) == 12);
  /// Every record's size is a multiple of this.
  static constexpr std::size_t RecordUnit = 16;

  static std::size_t recordSize(Width width);
  template <typename T>
  static T load(const void* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
  }

  std::uint64_t sealedEntry(std::size_t block, std::size_t within) const {
    // Every entry is one or two loads; the first of a block or a group has its zeros stored
    // too, so that asking for it takes no other way.
    const Block& b = blocks_[block];
    const std::uint64_t base = b.base();
    const char* const record = records_.data() + b.recordAt();
    switch (b.width()) {
      case Narrow:
        return base + load<std::uint16_t>(record + 2 * (within / GroupLines)) +
               static_cast<unsigned char>(record[2 * Groups + within]);
      case Short:
        return base + load<std::uint16_t>(record + 2 * within);
      case Long:
        return base + load<std::uint32_t>(record + 4 * within);
      case Full:
        break;
    }
    return base + load<std::uint64_t>(record + 8 * within);
  }
  /// Entries `within` and `within` + 1 of a sealed block, for `within` below its last.
  std::pair<std::uint64_t, std::uint64_t> sealedPair(std::size_t block, std::size_t within) const {
    const Block& b = blocks_[block];
    const std::uint64_t base = b.base();
    const char* const record = records_.data() + b.recordAt();
    switch (b.width()) {
      case Narrow: {
        const auto entry = [&](std::size_t line) {
          return base + load<std::uint16_t>(record + 2 * (line / GroupLines)) +
                 static_cast<unsigned char>(record[2 * Groups + line]);
        };
        return {entry(within), entry(within + 1)};
      }
      case Short:
        return {base + load<std::uint16_t>(record + 2 * within),
                base + load<std::uint16_t>(record + 2 * within + 2)};
      case Long:
        return {base + load<std::uint32_t>(record + 4 * within),
                base + load<std::uint32_t>(record + 4 * within + 4)};
      case Full:
        break;
    }
    return {base + load<std::uint64_t>(record + 8 * within),
            base + load<std::uint64_t>(record + 8 * within + 8)};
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
