#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/log_text.h"

// A line of a log may be hundreds of MB: a search reads it a window of bytes at a time, each
// ending where a character does, and heeds a stop between windows. So does counting out where a
// column is in it, and how many columns lie before a match.

/// Whether a search has been told to stop.
inline bool stopped(const std::atomic<bool>* stop) {
  return stop && stop->load(std::memory_order_relaxed);
}

/// A window is read with so many bytes more that a character its end falls in is read whole.
constexpr std::size_t CharacterReach = 3;

/// Where a window of `window` bytes at the start of `buffer` ends: where a character does, at or
/// before `window`, else (a window narrower than its first character) after that character.
std::size_t windowEnd(std::string_view buffer, std::size_t window);

/// Goes through the bytes from `at` to `end` of `text` a window at a time, each ending where a
/// character does, and hands each to `take`(bytes, offset), which says whether to go on. Returns
/// false when told to stop before the end.
template <typename Take>
bool forEachWindow(const text::LogText& text, std::uint64_t at, std::uint64_t end,
                   std::size_t window, const std::atomic<bool>* stop, Take take) {
  std::string buffer;
  while (at < end) {
    if (stopped(stop))
      return false;
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(end - at, window + CharacterReach));
    buffer.clear();
    text.fetchBytes(at, length, buffer);
    const std::size_t step = at + length == end ? length : windowEnd(buffer, window);
    if (!take(std::string_view(buffer).substr(0, step), at))
      return true;
    at += step;
  }
  return true;
}

/// The byte where UTF-16 column `column` of line `line` is in `text`: columns past the line's end
/// are at its end, and one inside a character (between the halves of a surrogate pair) at its
/// start; past the last line, the text's end. None once told to stop.
std::optional<std::uint64_t> byteOfColumn(const text::LogText& text, std::size_t line, int column,
                                          std::size_t window, const std::atomic<bool>* stop);

/// The UTF-16 units the bytes from `at` to `end` of `text` decode to. None once told to stop.
std::optional<int> columnsBetween(const text::LogText& text, std::uint64_t at, std::uint64_t end,
                                  std::size_t window, const std::atomic<bool>* stop);
