#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "text/log_text.h"
#include "text/running_totals.h"

/// What a text line usually counts in characters: its bytes and one line break, read from where
/// the text's lines start, so that only lines whose characters aren't their bytes (UTF-8, or a
/// line break of another length) are listed. Without a text, a line usually counts nothing.
struct UsualCharacters {
  const text::LogText* text = nullptr;
  /// Whether line breaks are usually two bytes (CR LF), which count as one character.
  bool twoByteBreaks = false;

  /// The usual characters of lines 0 to `line` - 1 together.
  std::uint64_t before(std::size_t line) const {
    return text == nullptr ? 0 : text->lineStart(line) - (twoByteBreaks ? line : 0);
  }
};

/// The table of where each text line starts among the characters of a text that puts one line
/// break character after every line, and nothing else: a running count of UTF-16 characters over
/// the lines, which it is handed line by line (OffsetCounter decodes them), so that an offset
/// finds its line by binary search and a changed text is counted again only from its first
/// changed line. Lines that count what UsualCharacters says take next to no memory. Offsets are
/// ints where they are handed out, so counting stops at the first line that would reach past the
/// largest int; the lines before it are all that offsets can name.
class LineStartTable {
 public:
  static constexpr std::uint64_t MaxOffset = INT_MAX;

  LineStartTable() = default;
  /// A table of `text`'s lines; it must be told of every change of them (forgetFrom).
  explicit LineStartTable(const text::LogText& text) : text_(&text) {}

  /// Forgets what is known of lines `from` on, whose characters changed.
  void forgetFrom(std::size_t from);
  /// Counts the lines from countedLines() to `lineCount` - 1, each `length(line)` characters and
  /// a line break, up to the first that would end past MaxOffset, or until `stop` is set.
  template <typename Length>
  void countTo(std::size_t lineCount, Length&& length, const std::atomic<bool>* stop = nullptr) {
    if (full_)
      return;
    if (ends_.lines() == 0)
      startCounting();
    for (std::size_t line = ends_.lines(); line < lineCount; ++line) {
      if (stop != nullptr && stop->load(std::memory_order_relaxed))
        return;
      if (!ends_.add(length(line) + 1, MaxOffset)) {
        full_ = true;
        return;
      }
    }
  }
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
  /// The bytes this table takes now.
  std::uint64_t memoryUsed() const { return ends_.memoryUsed(); }

 private:
  /// Takes the text's first line break as the usual one.
  void startCounting();

  const text::LogText* text_ = nullptr;
  /// Characters of each line with its line break, as a running total.
  text::BasicRunningTotals<UsualCharacters> ends_;
  bool full_ = false;
};
