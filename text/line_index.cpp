#include "text/line_index.h"

#include <algorithm>
#include <limits>

// A log of short lines has as many lines as it has bytes over their length: an index of 64-bit
// line starts would take 8 bytes for a line of 3. Here each block of 128 lines takes its 64-bit
// base and a record of offsets in the narrowest width its lines allow: lines shorter than about
// 16 bytes take a byte each, lines up to about 500 bytes two, a block holding a long line four,
// and only a block reaching over 4 GiB eight. Every entry is found with one or two loads, with no
// sum over the lines before it, since painting and counting display lines ask for every line.
//
// The last, unfinished block is kept as plain 64-bit entries (tail_), so appending a line is a
// store and a count; a full tail is written as a record at once. Dropping entries from some place
// on turns the block holding that place back into the tail.

namespace text {
namespace {

constexpr std::uint64_t Max8 = std::numeric_limits<std::uint8_t>::max();
constexpr std::uint64_t Max16 = std::numeric_limits<std::uint16_t>::max();
constexpr std::uint64_t Max32 = std::numeric_limits<std::uint32_t>::max();

template <typename T>
char* store(char* at, T value) {
  std::memcpy(at, &value, sizeof value);
  return at + sizeof value;
}

}  // namespace

std::size_t LineIndex::recordSize(Width width) {
  switch (width) {
    case Narrow:
      return 2 * Groups + BlockLines;
    case Short:
      return 2 * BlockLines;
    case Long:
      return 4 * BlockLines;
    case Full:
      break;
  }
  return 8 * BlockLines;
}

std::size_t LineIndex::upperBound(std::uint64_t offset) const {
  // The blocks, the tail counted as one more, whose first entry is at or before `offset`.
  std::size_t blocks = static_cast<std::size_t>(
      std::upper_bound(blocks_.begin(), blocks_.end(), offset,
                       [](std::uint64_t at, const Block& block) { return at < block.base(); }) -
      blocks_.begin());
  if (blocks == blocks_.size() && tailSize_ > 0 && tail_[0] <= offset)
    ++blocks;
  if (blocks == 0)
    return 0;
  // The answer lies in the last of them, or just after it.
  std::size_t low = (blocks - 1) * BlockLines;
  std::size_t high = std::min(low + BlockLines, size());
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if ((*this)[middle] <= offset)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

void LineIndex::truncate(std::size_t count) {
  const std::size_t sealed = blocks_.size() * BlockLines;
  if (count >= sealed) {
    tailSize_ = std::min(count, size()) - sealed;
    return;
  }
  const std::size_t block = count / BlockLines;
  tailSize_ = count % BlockLines;
  for (std::size_t within = 0; within < tailSize_; ++within)
    tail_[within] = sealedEntry(block, within);
  records_.truncate(blocks_[block].recordAt());
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block), blocks_.end());
}

void LineIndex::reserve(std::size_t entries) {
  const std::size_t blocks = entries / BlockLines + 1;
  if (blocks > blocks_.capacity())
    blocks_.reserve(std::max(blocks, blocks_.capacity() + blocks_.capacity() / 2));
  // Room for narrow records; wider ones grow the records as they come, without copying.
  const std::size_t records = blocks * recordSize(Narrow);
  if (records > records_.capacity())
    records_.reserve(records);
}

void LineIndex::releaseUnused(std::size_t worth) {
  records_.releaseUnused(worth);
  if ((blocks_.capacity() - blocks_.size()) * sizeof(Block) >= worth)
    blocks_.shrink_to_fit();
}

std::uint64_t LineIndex::memoryUsed() const {
  return sizeof(LineIndex) + blocks_.size() * sizeof(Block) + records_.touched();
}

std::uint64_t LineIndex::memoryFor(std::uint64_t entries, std::uint64_t lineLength) {
  // Narrow blocks need every 16 lines within 255 bytes; a log whose lines average half of that
  // has room for lines of twice the average. Short blocks hold lines of up to 516 bytes on
  // average, and the escape to wider ones is taken by the blocks that hold very long lines.
  const Width width = lineLength <= Max8 / GroupLines / 2 ? Narrow
                      : lineLength <= Max16 / BlockLines  ? Short
                                                          : Long;
  const std::uint64_t perBlock = sizeof(Block) + recordSize(width);
  return (entries * perBlock + BlockLines - 1) / BlockLines;
}

void LineIndex::seal() {
  const std::uint64_t base = tail_[0];
  const std::uint64_t span = tail_[BlockLines - 1] - base;
  Width width = span <= Max16 ? Short : span <= Max32 ? Long : Full;
  if (width == Short) {
    bool narrow = true;
    for (std::size_t group = 0; group < Groups && narrow; ++group)
      narrow = tail_[group * GroupLines + GroupLines - 1] - tail_[group * GroupLines] <= Max8;
    if (narrow)
      width = Narrow;
  }
  writeRecord(width);
  tailSize_ = 0;
}

void LineIndex::writeRecord(Width width) {
  const std::size_t size = recordSize(width);
  const std::size_t at = records_.size();
  if (at + size > records_.capacity())
    records_.reserve(at + size);
  // The block is listed only once its record is in place, so a failed reserve leaves it whole.
  if (blocks_.size() == blocks_.capacity())
    blocks_.reserve(blocks_.size() + blocks_.size() / 2 + 1);

  const std::uint64_t base = tail_[0];
  std::array<char, 8 * BlockLines> record;
  char* out = record.data();
  switch (width) {
    case Narrow:
      for (std::size_t group = 0; group < Groups; ++group)
        out = store(out, static_cast<std::uint16_t>(tail_[group * GroupLines] - base));
      for (std::size_t line = 0; line < BlockLines; ++line)
        out = store(out,
                    static_cast<std::uint8_t>(tail_[line] - tail_[line / GroupLines * GroupLines]));
      break;
    case Short:
      for (std::size_t line = 0; line < BlockLines; ++line)
        out = store(out, static_cast<std::uint16_t>(tail_[line] - base));
      break;
    case Long:
      for (std::size_t line = 0; line < BlockLines; ++line)
        out = store(out, static_cast<std::uint32_t>(tail_[line] - base));
      break;
    case Full:
      for (std::size_t line = 0; line < BlockLines; ++line)
        out = store(out, tail_[line] - base);
      break;
  }
  records_.append(record.data(), size);
  blocks_.push_back(Block(base, width, at));
}

}  // namespace text
