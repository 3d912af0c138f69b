#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// Work over many megabytes of text (indexing lines, counting display lines, comparing texts) is
// split into shares of bytes, one thread for each, as many as there are cores.

/// How many shares `bytes` bytes are worth: one per 4 MB, at most one per core, at least one.
inline unsigned byteSharesFor(std::size_t bytes) {
  constexpr std::size_t BytesPerShare = std::size_t{4} << 20;
  constexpr unsigned MaxShares = 8;
  const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, MaxShares);
  return static_cast<unsigned>(std::clamp<std::size_t>(bytes / BytesPerShare, 1, cores));
}

/// Runs `work(share)` for every share from 0 to `shares` - 1 at once, share 0 on this thread and
/// each other one on a thread of its own (on this thread too when no thread can be started);
/// returns when all are done.
template <typename Work>
void runShares(unsigned shares, const Work& work) {
  std::vector<std::jthread> helpers;
  helpers.reserve(shares > 0 ? shares - 1 : 0);
  unsigned share = 1;
  try {
    for (; share < shares; ++share)
      helpers.emplace_back([&work, share] { work(share); });
  } catch (const std::system_error&) {
    for (; share < shares; ++share)
      work(share);
  }
  if (shares > 0)
    work(0u);
}

/// Whether the `size` bytes at `a` and at `b` are equal; compares big spans in shares.
bool sameBytes(const char* a, const char* b, std::size_t size);
