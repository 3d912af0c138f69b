#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "shell/word_wrap.h"
#include "text/log_text.h"

/// What word wrap made of each line of a text at one font and width: how many display lines each
/// line takes (all lines, so display lines can be counted and found), and the full layout of the
/// lines recently painted.
class WrapCache {
 public:
  /// Forgets everything and wraps at `width` pixels in `font` from now on.
  void reset(const QFont& font, int width);
  /// Forgets what is known of lines `from` on, whose bytes changed.
  void forgetFrom(std::size_t from);
  /// How many lines, from the first, have their display lines counted.
  std::size_t countedLines() const { return ends_.size(); }
  /// Counts the display lines of the lines of `text` not counted yet. Returns false, counting no
  /// further, once they would be more than an int can number.
  bool countRest(const text::LogText& text);

  /// Display lines of all lines counted.
  int displayLineCount() const { return ends_.empty() ? 0 : static_cast<int>(ends_.back()); }
  /// The first display line of `line`.
  int firstDisplayLineOf(std::size_t line) const {
    return line == 0 ? 0 : static_cast<int>(ends_[line - 1]);
  }
  /// The line display line `displayLine` belongs to.
  std::size_t lineOf(int displayLine) const;

  /// The layout of `line`, made on first use and kept while the cache stays small.
  const LineLayout& layout(const text::LogText& text, std::size_t line);

  WordWrap& wrap() { return *wrap_; }

 private:
  std::unique_ptr<WordWrap> wrap_;
  /// ends_[i]: display lines of lines 0 to i together.
  std::vector<std::uint32_t> ends_;
  std::unordered_map<std::size_t, LineLayout> layouts_;
};
