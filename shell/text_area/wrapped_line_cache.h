#pragma once

#include <cstddef>
#include <unordered_map>

#include "shell/text_area/wrap/word_wrap.h"
#include "shell/text_area/wrap/wrapped_line.h"
#include "text/log_text.h"

/// The lines of a text painted or hit lately, each as the word wrap broke it into display lines:
/// a screenful needs a few dozen, and a huge line's costs its whole length to make again.
class WrappedLineCache {
 public:
  /// Line `line` as made last, if it is still kept.
  const WrappedLine* find(std::size_t line) const {
    const auto known = lines_.find(line);
    return known != lines_.end() ? &known->second : nullptr;
  }
  /// Line `line` of `text` broken into display lines by `wrap`, to be kept while the cache stays
  /// small; a huge line's while few others are. A huge line's characters are decoded when they
  /// are asked for, from bytes fetched then from `text`, which must outlive it.
  const WrappedLine& make(const text::LogText& text, std::size_t line, WordWrap& wrap);
  /// Forgets lines `from` on, whose bytes changed.
  void forgetFrom(std::size_t from) {
    std::erase_if(lines_, [from](const auto& entry) { return entry.first >= from; });
  }
  /// Forgets every line (the font or the width changed).
  void clear() { lines_.clear(); }

 private:
  std::unordered_map<std::size_t, WrappedLine> lines_;
};
