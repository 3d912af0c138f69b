#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Counting a log's lines looks at every byte once to learn which lines are plain ASCII; a line of
// a few bytes must not cost a call or a loop of its own, so the bytes are scanned eight at a time
// and the place of the next exception kept for the lines that follow.

namespace byte_scan {

/// Where the first byte of 128 and up (or, with `tabs`, the first tab too) at or after `from`
/// is in `bytes`; bytes.size() when there is none.
inline std::size_t nextExceptional(std::string_view bytes, std::size_t from, bool tabs) {
  constexpr std::uint64_t Ones = 0x0101010101010101;
  constexpr std::uint64_t Highs = 0x8080808080808080;
  constexpr std::uint64_t Tabs = Ones * '\t';
  const std::size_t n = bytes.size();
  std::size_t i = from;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    std::uint64_t flags = word & Highs;
    if (tabs) {
      // A byte becomes zero exactly where it was a tab; the classic zero-byte test finds one.
      const std::uint64_t noTab = word ^ Tabs;
      flags |= (noTab - Ones) & ~noTab & Highs;
    }
    if (flags != 0)
      break;
  }
  for (; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x80 || (tabs && byte == '\t'))
      return i;
  }
  return n;
}

}  // namespace byte_scan
