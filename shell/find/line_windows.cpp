/*
 * Converts between byte offsets and UTF-16 columns within a log line, a window of bytes at a time,
 * so that a huge line is never held whole. Both directions run forEachWindow and let
 * advanceToColumn add to a column count kept outside the callback, while the place within a window
 * starts at zero each time. That sum is right only because windowEnd never cuts a character in
 * two.
 */
#include "shell/find/line_windows.h"

#include <limits>

#include "shell/text_area/wrap/byte_decoding.h"
#include "text/line_breaks.h"

namespace {

/// Where the line that starts at `start` and ends (with its line break) at `next` ends without it.
std::uint64_t contentEnd(const text::LogText& text, std::uint64_t start, std::uint64_t next) {
  std::string tail;
  // A line of one byte makes this fetch reach into the next line, so the resize below cuts the
  // tail back to the line's own bytes.
  text.fetchBytes(next - std::min<std::uint64_t>(next - start, 2), 2, tail);
  tail.resize(std::min<std::size_t>(tail.size(), next - start));
  return next - (tail.size() - text::withoutLineBreak(tail).size());
}

}  // namespace

std::size_t windowEnd(std::string_view buffer, std::size_t window) {
  if (const std::size_t end = characterBoundaryBefore(buffer, window); end > 0)
    return end;
  // At least one byte, or forEachWindow would never advance: a window of 1 on the two bytes of "ä"
  // has its boundary at 0 and ends at 2 instead.
  const auto* const bytes = reinterpret_cast<const unsigned char*>(buffer.data());
  return std::max(utf8SequenceLength(bytes, bytes + buffer.size()), 1);
}

std::optional<std::uint64_t> byteOfColumn(const text::LogText& text, std::size_t line, int column,
                                          std::size_t window, const std::atomic<bool>* stop) {
  if (line >= text.lineCount())
    return text.size();
  const std::uint64_t start = text.lineStart(line);
  const std::uint64_t end =
      contentEnd(text, start, line + 1 < text.lineCount() ? text.lineStart(line + 1) : text.size());
  const int target = std::max(column, 0);
  int reached = 0;
  // Stays the answer when the line is empty or ends before the column is reached.
  std::optional<std::uint64_t> byte = end;
  if (!forEachWindow(text, start, end, window, stop, [&](std::string_view bytes, std::uint64_t at) {
        std::size_t within = 0;
        advanceToColumn(bytes, target, within, reached);
        // Bytes left over with the target not reached mean that the next character would overshoot
        // it, as a surrogate pair does at its second half; the answer is then that character's
        // start.
        if (within == bytes.size() && reached < target)
          return true;
        byte = at + within;
        return false;
      }))
    return std::nullopt;
  return byte;
}

std::optional<int> columnsBetween(const text::LogText& text, std::uint64_t at, std::uint64_t end,
                                  std::size_t window, const std::atomic<bool>* stop) {
  int columns = 0;
  if (!forEachWindow(text, at, end, window, stop, [&](std::string_view bytes, std::uint64_t) {
        std::size_t within = 0;
        advanceToColumn(bytes, std::numeric_limits<int>::max(), within, columns);
        return true;
      }))
    return std::nullopt;
  return columns;
}
