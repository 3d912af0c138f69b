#include "text/read_limits.h"

#include "text/line_index.h"
#include "text/running_totals.h"

namespace text {

std::uint64_t memoryForLines(std::uint64_t lines, std::uint64_t lineLength) {
  // Where lines wrap, the display-line count keeps a byte a line and its block's sums, in a
  // vector that may hold twice that while it grows. Lines longer than this may wrap in any window.
  // The screen reader's count of characters lists only lines whose characters aren't their bytes
  // (UTF-8); a log of ASCII lines costs it its blocks alone.
  constexpr std::uint64_t MayWrapPastBytes = 80;
  const std::uint64_t displayLines = lineLength > MayWrapPastBytes
                                         ? 2 * RunningTotals::memoryForWrapping(lines)
                                         : RunningTotals::memoryFor(lines);
  const std::uint64_t characters = RunningTotals::memoryFor(lines);
  return LineIndex::memoryFor(lines, lineLength) + displayLines + characters;
}

bool memoryGrants(std::uint64_t needed, std::uint64_t available) {
  // Under memory pressure is where a log is most wanted: an append the kernel plainly grants is
  // never refused. The reserve is kept against reads that would take much of what is left.
  if (needed <= available / SmallShareOfAvailable)
    return true;
  return available >= MemoryReserve && needed <= available - MemoryReserve;
}

}  // namespace text
