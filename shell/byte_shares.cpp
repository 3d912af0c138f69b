/*
 * Compares two byte spans by memcmp in parallel shares that can only clear one common flag.
 */
#include "shell/byte_shares.h"

#include <atomic>
#include <cstring>

bool sameBytes(const char* a, const char* b, std::size_t size) {
  const unsigned shares = byteSharesFor(size);
  std::atomic<bool> same = true;
  runShares(shares, [&](unsigned share) {
    // 10 bytes in 3 shares would split at 0, 3, 6 and 10, without gaps.
    const std::size_t begin = size * share / shares;
    const std::size_t end = size * (share + 1) / shares;
    if (std::memcmp(a + begin, b + begin, end - begin) != 0)
      same = false;
  });
  return same;
}
