#pragma once

#include <cstdint>

#include <QStringView>

#include "shell/text_area/wrap/display_line_breaker.h"
#include "shell/text_area/wrap/glyph_advances.h"
#include "shell/text_area/wrap/shaped_widths.h"

/// Runs longer than this (in UTF-16 units) are measured cluster by cluster, never shaped whole.
inline constexpr qsizetype MaxShapedRun = 256;
/// Spaces, digits and punctuation this far from a shaped run's last letter are measured as common
/// characters, one by one.
inline constexpr qsizetype MaxContext = 64;

/// Lines that hold characters Qt must shape, cut into runs between break opportunities: a run of
/// common characters is measured character by character, any other shaped by Qt as a whole (once
/// for all the times a log repeats it), or cluster by cluster where it is too long or too wide.
class ShapedRunBreaker {
 public:
  /// Display lines `width` (1/64 px) wide.
  ShapedRunBreaker(GlyphAdvances& advances, ShapedWidths& widths, std::int64_t width)
      : advances_(advances), widths_(widths), width_(width) {}

  /// Hands the runs of `text` from `from` on, `text` beginning at `column`, to `breaker`.
  /// `context` is the index in `text` of the letter spaces, digits and punctuation after it are
  /// measured from, -1 for none; it is kept up to date for the text that follows.
  void breakRuns(QStringView text, qsizetype from, int column, DisplayLineBreaker& breaker,
                 qsizetype& context);

 private:
  GlyphAdvances& advances_;
  ShapedWidths& widths_;
  std::int64_t width_;
};
