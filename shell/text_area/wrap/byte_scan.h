#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Counting a log's lines looks at every byte once to learn which lines are plain ASCII; a line of
// a few bytes must not cost a call or a loop of its own, so the bytes are scanned eight at a time
// and the place of the next exception kept for the lines that follow.

namespace byte_scan {

/// Whether `byte` is a control the text area shows as a box, or a tab: a byte below 0x20 but the
/// line breaks, or DEL.
inline bool isControl(unsigned char byte) {
  return (byte < 0x20 && byte != '\n' && byte != '\r') || byte == 0x7F;
}

namespace detail {

constexpr std::uint64_t Ones = 0x0101010101010101;
constexpr std::uint64_t Highs = 0x8080808080808080;
constexpr std::uint64_t Lows = 0x7F7F7F7F7F7F7F7F;

// Each byte's test sets that byte's high bit alone: the sums stay within their bytes, so no borrow
// or carry reaches the next one, and a mask of bytes may be taken out of another.

/// The high bit of each byte of `word` that is `value`.
inline std::uint64_t bytesEqual(std::uint64_t word, unsigned char value) {
  const std::uint64_t x = word ^ (Ones * value);
  return ~(((x & Lows) + Lows) | x) & Highs;
}

/// The high bit of each byte of `word` below 128 that is below 0x20 or DEL: one more, in seven
/// bits, is below 0x21 just for those.
inline std::uint64_t bytesBelowSpaceOrDel(std::uint64_t word) {
  const std::uint64_t next = ((word & Lows) + Ones) & Lows;
  return ~(next + Ones * (0x80 - 0x21)) & ~word & Highs;
}

}  // namespace detail

/// Where the first byte of 128 and up (or, with `controls`, the first tab or other control, as
/// isControl has them, too) at or after `from` is in `bytes`; bytes.size() when there is none.
inline std::size_t nextExceptional(std::string_view bytes, std::size_t from, bool controls) {
  using namespace detail;
  const std::size_t n = bytes.size();
  std::size_t i = from;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    std::uint64_t flags = word & Highs;
    if (controls) {
      // Controls below the space and DEL, but the line breaks: only a word that holds one of them
      // at all is looked at closer.
      if (const std::uint64_t low = bytesBelowSpaceOrDel(word); low != 0)
        flags |= low & ~(bytesEqual(word, '\n') | bytesEqual(word, '\r'));
    }
    if (flags != 0)
      break;
  }
  for (; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x80 || (controls && isControl(byte)))
      return i;
  }
  return n;
}

}  // namespace byte_scan
