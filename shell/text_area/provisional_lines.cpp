/*
 * Converts between line numbers and display-line positions from sums, without storing a start for
 * each line. Lookups fall into three ranges: the caller's totals answer for the prefix, arithmetic
 * plus the sorted settled lines for the middle, and running ends for the tail. Those ends are
 * relative to the tail's start, which is computed on demand, so settling a middle line moves the
 * whole tail without rewriting it.
 */
#include "shell/text_area/provisional_lines.h"

#include <algorithm>

ProvisionalLines::ProvisionalLines(std::size_t prefixLines, std::uint64_t prefixTotal,
                                   std::size_t tailFrom, const std::vector<int>& tail)
    : prefixLines_(prefixLines), prefixTotal_(prefixTotal), tailFrom_(tailFrom) {
  tailEnds_.reserve(tail.size());
  std::uint64_t end = 0;
  for (const int count : tail)
    tailEnds_.push_back(end += static_cast<std::uint64_t>(count));
}

std::uint64_t ProvisionalLines::betweenStart(std::size_t line) const {
  const auto after = firstFrom(line);
  const std::int64_t beyond = after == settled_.end() ? beyondAll_ : after->beyondBefore;
  return static_cast<std::uint64_t>(
      static_cast<std::int64_t>(prefixTotal_ + (line - prefixLines_)) + beyond);
}

std::uint64_t ProvisionalLines::startOf(const text::RunningTotals& prefix, std::size_t line) const {
  if (line < prefixLines_)
    return prefix.startOf(line);
  if (line <= tailFrom_)
    return betweenStart(line);
  // A tail line starts where the one before it ends, hence the - 1; the tail's first line has none
  // before it and is handled above.
  return tailStart() + tailEnds_[std::min(line, lines()) - tailFrom_ - 1];
}

std::size_t ProvisionalLines::lineAt(const text::RunningTotals& prefix, std::uint64_t at) const {
  if (at < prefixTotal_)
    return prefix.lineAt(at);
  const std::uint64_t tail = tailStart();
  if (at >= tail) {
    // With ends {4, 5}, offset 3 is in the first tail line and 4 in the second; from 5 on the
    // result is lines().
    const auto end = std::upper_bound(tailEnds_.begin(), tailEnds_.end(), at - tail);
    return tailFrom_ + static_cast<std::size_t>(end - tailEnds_.begin());
  }
  // The last settled line that starts at or before `at`; the lines after it count one each.
  const auto start = [this](const Settled& s) {
    return static_cast<std::uint64_t>(
        static_cast<std::int64_t>(prefixTotal_ + (s.line - prefixLines_)) + s.beyondBefore);
  };
  const auto after =
      std::upper_bound(settled_.begin(), settled_.end(), at,
                       [&](std::uint64_t place, const Settled& s) { return place < start(s); });
  if (after == settled_.begin())
    return prefixLines_ + static_cast<std::size_t>(at - prefixTotal_);
  const Settled& last = *(after - 1);
  const std::uint64_t end = start(last) + static_cast<std::uint64_t>(last.count);
  if (at < end)
    return last.line;
  return last.line + 1 + static_cast<std::size_t>(at - end);
}

std::vector<int> ProvisionalLines::tailCounts() const {
  std::vector<int> counts;
  std::uint64_t start = 0;
  for (const std::uint64_t end : tailEnds_) {
    counts.push_back(static_cast<int>(end - start));
    start = end;
  }
  return counts;
}

std::vector<ProvisionalLines::Settled>::const_iterator ProvisionalLines::firstFrom(
    std::size_t line) const {
  return std::lower_bound(settled_.begin(), settled_.end(), line,
                          [](const Settled& s, std::size_t l) { return s.line < l; });
}

bool ProvisionalLines::guessed(std::size_t line) const {
  if (line < prefixLines_ || line >= tailFrom_)
    return false;
  const auto at = firstFrom(line);
  return at == settled_.end() || at->line != line;
}

void ProvisionalLines::settle(std::size_t line, int count) {
  // Ignoring lines already exact keeps a repeated call from adding the same surplus twice.
  if (!guessed(line))
    return;
  const auto at = settled_.begin() + (firstFrom(line) - settled_.cbegin());
  // Read before the insert, which can invalidate `at`.
  const std::int64_t beyondBefore = at == settled_.end() ? beyondAll_ : at->beyondBefore;
  const std::int64_t beyond = count - 1;
  const auto inserted = settled_.insert(at, Settled{line, count, beyondBefore});
  // The new entry keeps its own start; just the entries after it shift.
  for (auto later = inserted + 1; later != settled_.end(); ++later)
    later->beyondBefore += beyond;
  beyondAll_ += beyond;
}
