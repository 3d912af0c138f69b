#include "shell/text_area/wrap/glyph_advances.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QString>

namespace {

std::int32_t toFixed(qreal pixels) {
  return static_cast<std::int32_t>(std::lround(pixels * 64));
}

}  // namespace

GlyphAdvances::GlyphAdvances(const QFont& font) : metrics_(font), boxes_(font) {
  // Eight average characters per tab stop, as edit controls have it.
  tabStop_ = std::max<std::int32_t>(64, toFixed(8 * metrics_.averageCharWidth()));
  // Controls take the room of the boxes they are shown as.
  for (char32_t c = 0; c < 128; ++c)
    ascii_[c] = c == '\t' ? tabStop_ : isBoxedControl(c) ? boxes_.advance(c) : of(c);
}

std::int32_t GlyphAdvances::of(char32_t codePoint) {
  if (codePoint < 128 && ascii_[codePoint] != 0)
    return ascii_[codePoint];
  if (isBoxedControl(codePoint))
    return boxes_.advance(codePoint);
  const auto known = others_.find(codePoint);
  if (known != others_.end())
    return known->second;
  if (!measures_)
    throw NeedsMeasuring();
  const std::int32_t advance =
      toFixed(metrics_.horizontalAdvance(QString::fromUcs4(&codePoint, 1)));
  others_.emplace(codePoint, advance);
  return advance;
}
