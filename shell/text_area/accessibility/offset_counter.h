#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "shell/text_area/accessibility/line_start_table.h"
#include "shell/text_area/selection.h"
#include "shell/text_area/work_behind.h"
#include "text/log_text.h"

/// A text's places as screen readers name them, and the counting behind them: offsets into the
/// text copy gives (lines joined with "\n", a final line break included), counted in UTF-16
/// characters by decoding the lines into a LineStartTable, when an offset is first asked for or
/// on a thread of its own beforehand, and after a change again only from the first changed line.
/// Offsets go up to LineStartTable::MaxOffset; the text beyond can't be named. It also knows the
/// count it last handed out, which is what a client may know of the text.
class OffsetCounter {
 public:
  /// Characters replaced by a change of the text: from `position`, `removed` of the old text.
  struct Replaced {
    int position = 0;
    int removed = 0;
  };

  explicit OffsetCounter(const text::LogText& text) : text_(text), table_(text) {}
  ~OffsetCounter();

  /// Counts the lines not counted yet on a thread started with `start`, so that the first offset
  /// asked for finds them counted; one asked for sooner takes what is counted by then and counts
  /// the rest itself. Nothing when no thread can be had: they are counted when asked for.
  void countBehind(const spread_count::StartThread& start = spread_count::startThread);
  /// Whether lines are being counted on a thread of their own.
  bool countingBehind() const { return behind_ != nullptr; }
  /// Stops the count behind, keeping what it counted: before the text changes.
  void stopCountBehind() { takeCountBehind(); }

  /// Characters of the whole text.
  int count();
  /// count() as last handed out, if it was since the last change: what a client may know.
  std::optional<int> handedOutCount() const { return handedOutCount_; }
  int offsetOf(TextPosition position);
  /// The place at `offset`, kept within the text.
  TextPosition positionAt(int offset);

  /// Forgets what is known of lines `firstLine` on, whose characters changed. Returns what of
  /// the old text was replaced when its count was handed out (nobody can have read it
  /// otherwise).
  std::optional<Replaced> forgetFrom(std::size_t firstLine);

  /// The bytes the count of characters takes now.
  std::uint64_t memoryUsed() const { return table_.memoryUsed(); }

 private:
  const LineStartTable& counted();
  /// Stops the count behind and takes what it counted.
  void takeCountBehind();

  const text::LogText& text_;
  LineStartTable table_;
  /// count() as last handed out; forgotten at a change.
  std::optional<int> handedOutCount_;
  /// The count behind, into a copy of the table, and what stopped it when it threw.
  std::unique_ptr<LineStartTable> behindTable_;
  std::exception_ptr behindFailure_;
  std::unique_ptr<WorkBehind> behind_;
};
