#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

// What a read of a file into a text may take: memory, lines, and a way to stop it.

namespace text {

/// What a read may take.
struct ReadLimits {
  /// Bytes of memory the machine can still give.
  std::uint64_t availableMemory = std::numeric_limits<std::uint64_t>::max();
  /// More lines than this can't be shown; reading stops once they are passed.
  std::size_t maxLines = std::numeric_limits<std::size_t>::max();
  /// Set from another thread to end a read made aside at the next chunk (ReadStopped).
  const std::atomic<bool>* stop = nullptr;
  /// Where a read made aside counts the bytes it has taken, for another thread to show.
  std::atomic<std::uint64_t>* progress = nullptr;
};

/// Memory kept free for everything else when a read that takes much new memory is weighed.
inline constexpr std::uint64_t MemoryReserve = std::uint64_t{64} << 20;
/// A read that takes no more than this share (1/n) of the memory available is small enough to be
/// let through even when less than MemoryReserve is left.
inline constexpr std::uint64_t SmallShareOfAvailable = 16;

/// What `lines` more lines cost beyond their bytes, all told, when they are `lineLength` bytes
/// long on average: their share of the line index, of the display-line count and of the screen
/// reader's character count. The one place that knows what a line costs.
std::uint64_t memoryForLines(std::uint64_t lines, std::uint64_t lineLength);

/// Whether a read that newly takes `needed` bytes of memory may go ahead with `available` left:
/// always when it is small against what is available, else only when MemoryReserve stays free.
bool memoryGrants(std::uint64_t needed, std::uint64_t available);

}  // namespace text
