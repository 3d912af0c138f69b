#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "text/running_totals.h"

/// Where each text line starts among the characters of a text that puts one line break character
/// after every line: a running count of UTF-16 characters over the lines, so that an offset finds
/// its line by binary search and a changed text is counted again only from its first changed line.
/// Offsets are ints where they are handed out, so counting stops at the first line that would
/// reach past the largest int; the lines before it are all that offsets can name.
class CharacterIndex {
 public:
  /// Characters of a line, without its line break.
  using LengthOf = std::function<std::uint64_t(std::size_t line)>;
  static constexpr std::uint64_t MaxOffset = INT_MAX;

  /// Forgets what is known of lines `from` on, whose characters changed.
  void forgetFrom(std::size_t from);
  /// Counts the lines from countedLines() to `lineCount` - 1, each `length(line)` characters and
  /// a line break, up to the first that would end past MaxOffset.
  void countTo(std::size_t lineCount, const LengthOf& length);
  /// How many lines, from the first, are counted.
  std::size_t countedLines() const { return ends_.lines(); }
  /// Whether counting stopped at MaxOffset, before the lines it was given ended.
  bool full() const { return full_; }

  /// Where `line` starts, for a line up to countedLines() (where the text after the last counted
  /// line break starts).
  std::uint64_t lineStart(std::size_t line) const { return ends_.startOf(line); }
  /// The counted line that holds `offset`: the last one starting at or before it; countedLines()
  /// for an offset after the last counted line break.
  std::size_t lineAt(std::uint64_t offset) const { return ends_.lineAt(offset); }
  /// Characters of the counted lines with their line breaks.
  std::uint64_t total() const { return ends_.total(); }

 private:
  /// Characters of each line with its line break, as a running total.
  text::RunningTotals ends_;
  bool full_ = false;
};
