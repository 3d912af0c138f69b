#pragma once

#include <cstddef>

#include <QColor>
#include <QFont>

#include "shell/text_area/log_layout.h"
#include "shell/text_area/selection.h"

class QPainter;
class QRect;

/// Draws display lines of a laid-out text, with the selection highlighted and controls as their
/// boxes. Lines of common characters are drawn character by character, each advancing exactly
/// as it was measured; each display line of a shaped line is drawn from Qt's layout of it alone.
class LinePainter {
 public:
  struct Style {
    /// No kerning or ligatures, so drawn text is as wide as it was measured.
    QFont plainFont;
    QColor highlight;
    /// Where a display line's pen starts, and the height and baseline of a row, in pixels.
    int left = 0;
    int rowHeight = 1;
    int ascent = 0;
    /// How wide the rows are: a shaped line is clipped to its own row.
    int rowWidth = 0;
  };

  /// The style for text in `font`, its pen starting `left` pixels in.
  static Style styleFor(const QFont& font, int left);

  LinePainter(LogLayout& layout, const Style& style) : layout_(layout), style_(style) {}

  /// Draws the display lines from `firstDisplayLine` on, the first at y = `top`, until past
  /// `area` or the end of the text. The painter's pen holds the text's colour.
  void paint(QPainter& painter, int firstDisplayLine, int top, const QRect& area,
             const Selection& selection, std::size_t lineCount);

 private:
  /// What of display line `part` of `line` is selected: columns [begin, end) (none when begin is
  /// not before end), and whether the line's break, shown after its last display line, is.
  struct SelectedSpan {
    int begin = 0;
    int end = 0;
    bool lineBreak = false;
  };
  static SelectedSpan selectedIn(const WrappedLine& layout, std::size_t line, int part,
                                 const Selection& selection);
  void paintPart(QPainter& painter, const WrappedLine& layout, int part, int top,
                 SelectedSpan selected);
  void paintShapedPart(QPainter& painter, const WrappedLine& layout, int part, int top,
                       SelectedSpan selected);

  LogLayout& layout_;
  const Style& style_;
};
