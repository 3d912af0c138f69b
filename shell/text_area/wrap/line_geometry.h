#pragma once

#include <cstdint>

#include <QFont>

#include "shell/text_area/wrap/glyph_advances.h"
#include "shell/text_area/wrap/wrapped_line.h"

class QTextLayout;

/// The font shaped text is measured and drawn in: without kerning, so a display line drawn is as
/// wide as its runs measured one by one.
QFont measuredFont(const QFont& font);

/// Where things stand on the display lines of a line laid out at one font and width: the pen
/// position of a place, the place under a pen position, and Qt's layout of each display line of a
/// shaped line, which answers both for such a line.
class LineGeometry {
 public:
  /// `font` as measuredFont gives it; `ascent` the baseline's, in pixels; `width` in 1/64 px.
  LineGeometry(const QFont& font, int ascent, GlyphAdvances& advances, std::int64_t width)
      : font_(font), ascent_(ascent), advances_(advances), width_(width) {}

  /// Pen position (1/64 px from the display line's left) before `column` of display line `part`.
  std::int64_t xOf(const WrappedLine& layout, int part, int column);
  /// The column of display line `part` nearest to pen position `x` (1/64 px).
  int columnAt(const WrappedLine& layout, int part, std::int64_t x);
  /// Qt's layout of display line `part` of a shaped line: one QTextLine at y 0 whose baseline is
  /// the font's, made on first use and kept with `layout` while few are asked for.
  const QTextLayout& shapedPart(const WrappedLine& layout, int part);

 private:
  QFont font_;
  int ascent_;
  GlyphAdvances& advances_;
  std::int64_t width_;
};
