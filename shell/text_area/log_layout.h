#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include <QFont>

#include "shell/text_area/display_line_counter.h"
#include "shell/text_area/selection.h"
#include "shell/text_area/wrapped_line_cache.h"
#include "text/log_text.h"

/// The display lines of a text at one font and width, without a widget: how many there are, which
/// text line each belongs to, where each starts and ends, and the pen position of a place within
/// one. A text line's display lines are its "parts", numbered from 0. Only the lines a change
/// touched are counted again, and only the lines asked for are decoded and laid out, each as a
/// WrappedLine.
class LogLayout {
 public:
  /// Message of the error a text is refused with when it has more display lines than can be
  /// numbered.
  static constexpr const char* CapacityExceededMessage = "Text überschreitet Memo-Kapazität";

  /// Counts up to `maxDisplayLines` display lines (an int numbers them).
  explicit LogLayout(const text::LogText& text, int maxDisplayLines = INT_MAX)
      : text_(text), maxDisplayLines_(maxDisplayLines) {}

  int maxDisplayLines() const { return maxDisplayLines_; }
  /// Wraps at `width` pixels in `font` from now on, every line to be counted again.
  void reset(const QFont& font, int width);
  /// Whether reset() has been called.
  bool ready() const { return ready_; }
  int width() const { return width_; }
  /// Forgets what is known of text lines `from` on, whose bytes changed.
  void forgetFrom(std::size_t from) {
    counter_.forgetFrom(from);
    lines_.forgetFrom(from);
  }
  /// Counts the display lines of the text lines not counted yet. Returns false, counting no
  /// further, once they would be more than maxDisplayLines().
  bool countRest();
  /// Whether text lines are left to count.
  bool countIncomplete() const { return counter_.countedLines() < text_.lineCount(); }
  /// The bytes of the text lines left to count.
  std::uint64_t bytesLeftToCount() const {
    const std::size_t counted = counter_.countedLines();
    return counted < text_.lineCount() ? text_.size() - text_.lineStart(counted) : 0;
  }
  /// Counts the text lines from `tailFrom` on now and numbers the others left for now, while they
  /// are counted elsewhere (see DisplayLineCounter::countTailFirst).
  void countTailFirst(std::size_t tailFrom);
  /// Whether some text lines are numbered for now.
  bool provisional() const { return counter_.provisional(); }
  /// Counts those of text lines [`from`, `to`) that are numbered for now.
  void settle(std::size_t from, std::size_t to) { counter_.settle(text_, from, to); }

  /// Display lines counted; an empty line after a final line break is not one.
  int displayLineCount() const { return counter_.displayLineCount(); }
  /// The text line display line `displayLine` belongs to.
  std::size_t lineOf(int displayLine) const { return counter_.lineOf(displayLine); }
  int firstDisplayLineOf(std::size_t line) const { return counter_.firstDisplayLineOf(line); }
  /// The display line that holds `position`; a place where a line wraps belongs to the later
  /// one. The place after a final line break is on displayLineCount().
  int displayLineOf(TextPosition position);

  /// Text line `line` decoded and broken into display lines; kept while few are asked for.
  const WrappedLine& layout(std::size_t line);
  /// How many UTF-16 units text line `line` has; 0 for the place after a final line break.
  int lineLength(std::size_t line);
  /// Pen position (1/64 px from the display line's left) of `position` on its display line.
  std::int64_t xOf(TextPosition position);
  /// The place on display line `displayLine` nearest to pen position `x`: the text's start
  /// before the first display line, its end after the last.
  TextPosition positionAt(int displayLine, std::int64_t x);
  /// Pen positions (1/64 px) of the left and right edges of the character after `position` on
  /// its display line; both the same at the end of a display line or of the text.
  std::pair<std::int64_t, std::int64_t> characterSpan(TextPosition position);
  /// Where a view scrolled to its end stands: the start of the last display line, or of the last
  /// text line while the display lines aren't counted.
  TextPosition endViewStart();
  /// Where the display line that holds `position` begins and ends.
  std::pair<TextPosition, TextPosition> displayLineBounds(TextPosition position);
  /// Where display line `displayLine` begins (in the text's order, whichever way it is written);
  /// the text's start when there are none.
  TextPosition displayLineStart(int displayLine);
  /// One character or cluster before (`direction` -1) or after (1) `from`, across line breaks.
  TextPosition nextPosition(TextPosition from, int direction);

  WordWrap& wrap() { return counter_.wrap(); }

  /// A counter that goes on from the text lines this layout counted, for `bytes` more.
  std::unique_ptr<DisplayLineCounter> twinContinuing(std::uint64_t bytes) const {
    return ready_ ? counter_.twinContinuing(bytes) : nullptr;
  }
  /// Where the text lines counted first begin (see countTailFirst).
  std::size_t tailFrom() const { return counter_.tailFrom(); }
  /// Takes a twin's count of the lines before those counted first
  /// (DisplayLineCounter::takeCountBeforeTail). A twin that no longer wraps as this layout does is
  /// left: the lines are counted again. The wrapped lines stay: the lines are the same, and a huge
  /// one's costs its whole length again.
  bool takeCountBeforeTail(DisplayLineCounter&& twin) {
    if (!ready_ || !counter_.wrapsAs(twin))
      return true;
    return counter_.takeCountBeforeTail(std::move(twin), maxDisplayLines_);
  }

 private:
  const text::LogText& text_;
  const int maxDisplayLines_;
  DisplayLineCounter counter_;
  WrappedLineCache lines_;
  int width_ = 0;
  bool ready_ = false;
};
