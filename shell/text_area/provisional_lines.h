#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/running_totals.h"

/// Display lines of a text whose count is still under way: known exactly for the lines already
/// counted from the start (the prefix, which the caller keeps), for the last lines of the text
/// (the tail, counted at once so that the newest line can stand at the top) and for any line in
/// between that was laid out since; every other line in between counts as one display line until
/// the count is done. Lines may only become exact: the numbering of what comes after a line
/// changes when it does, never that of what comes before it.
class ProvisionalLines {
 public:
  /// The prefix holds lines [0, `prefixLines`); the tail, lines [`tailFrom`, `tailFrom` +
  /// tail.size()), each with its count.
  ProvisionalLines(std::size_t prefixLines, std::uint64_t prefixTotal, std::size_t tailFrom,
                   const std::vector<int>& tail);

  /// Lines numbered: the prefix, those in between and the tail.
  std::size_t lines() const { return tailFrom_ + tailEnds_.size(); }
  std::uint64_t total() const { return tailStart() + (tailEnds_.empty() ? 0 : tailEnds_.back()); }
  /// Where line `line` (up to lines()) starts; `prefix` gives it for lines of the prefix.
  std::uint64_t startOf(const text::RunningTotals& prefix, std::size_t line) const;
  /// The line that holds display line `at`; lines() past the total.
  std::size_t lineAt(const text::RunningTotals& prefix, std::uint64_t at) const;

  /// Where the tail begins, and what each of its lines counts.
  std::size_t tailFrom() const { return tailFrom_; }
  std::vector<int> tailCounts() const;
  /// Whether `line` counts as one only until the count is done.
  bool guessed(std::size_t line) const;
  /// Makes line `line`, one of those guessed, count `count`.
  void settle(std::size_t line, int count);

 private:
  struct Settled {
    std::size_t line;
    int count;
    /// What the settled lines before this one count beyond one each.
    std::int64_t beyondBefore;
  };

  /// The first settled line at or after `line`.
  std::vector<Settled>::const_iterator firstFrom(std::size_t line) const;
  /// Where line `line` of those between prefix and tail (or the tail's first) starts.
  std::uint64_t betweenStart(std::size_t line) const;
  std::uint64_t tailStart() const { return betweenStart(tailFrom_); }

  std::size_t prefixLines_;
  std::uint64_t prefixTotal_;
  std::size_t tailFrom_;
  /// Where each tail line ends, from the tail's start.
  std::vector<std::uint64_t> tailEnds_;
  /// The lines between prefix and tail that are known, by line.
  std::vector<Settled> settled_;
  std::int64_t beyondAll_ = 0;
};
