#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace text {

/// A running total, over a text's lines, of something each line has (display lines, characters):
/// where each line starts in that count, and which line holds a given place in it (a binary
/// search). A changed text is counted again only from its first changed line. Totals take 32 bits,
/// four bytes a line even for a log of tens of millions of lines, so a caller gives the most a
/// total may reach.
class RunningTotals {
 public:
  /// How many lines, from the first, are counted.
  std::size_t lines() const { return ends_.size(); }
  /// The total of all lines counted.
  std::uint64_t total() const { return ends_.empty() ? 0 : ends_.back(); }
  /// Where line `line` starts: the total of the lines before it, for `line` up to lines().
  std::uint64_t startOf(std::size_t line) const { return line == 0 ? 0 : ends_[line - 1]; }
  /// The line that holds place `at`, the first whose lines together pass it; lines() for a place
  /// past the total.
  std::size_t lineAt(std::uint64_t at) const {
    return static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), at) -
                                    ends_.begin());
  }

  /// Counts the next line as `count`. Returns false, counting nothing, when the total would then
  /// pass `limit` (which must fit in 32 bits).
  bool add(std::uint64_t count, std::uint64_t limit) {
    const std::uint64_t end = total() + count;
    if (end > limit)
      return false;
    ends_.push_back(static_cast<std::uint32_t>(end));
    return true;
  }
  /// Forgets lines `line` on.
  void forgetFrom(std::size_t line) { ends_.resize(std::min(line, ends_.size())); }

 private:
  /// ends_[i]: lines 0 to i together.
  std::vector<std::uint32_t> ends_;
};

}  // namespace text
