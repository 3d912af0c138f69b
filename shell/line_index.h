#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

/// Where each line of a text starts. A line ends at CR LF, a lone CR or a lone LF; a terminator at
/// the very end of the text adds no empty line after it, so "" has no lines and "a\r\n" has one.
class LineIndex {
 public:
  /// Indexes `text` from scratch.
  void rebuild(std::string_view text);
  /// Indexes what `text` adds to the text indexed so far, which it must begin with. Returns the
  /// first line whose content may differ (the old last line, which the new bytes may continue).
  std::size_t extend(std::string_view text);

  std::size_t lineCount() const { return starts_.size() - 1; }
  /// Line `line`'s bytes in `text` (the indexed text), without its terminator.
  std::string_view line(std::string_view text, std::size_t line) const {
    const std::size_t begin = starts_[line];
    std::size_t end = starts_[line + 1];
    // Lines hold no CR or LF: what ends the line is whatever CR and LF stand before the next one.
    if (end > begin && text[end - 1] == '\n')
      --end;
    if (end > begin && text[end - 1] == '\r')
      --end;
    return text.substr(begin, end - begin);
  }
  /// Offset of line `line`'s first byte; lineStart(lineCount()) is where the indexed text ends.
  std::size_t lineStart(std::size_t line) const { return starts_[line]; }
  /// The line that holds byte `offset`; the last line for offsets past it, 0 without lines.
  std::size_t lineAt(std::size_t offset) const;

 private:
  void indexFrom(std::string_view text, std::size_t position);

  /// starts_[i] is where line i begins; the last entry is where the indexed text ends.
  std::vector<std::size_t> starts_{0};
};
