#include "shell/text_area/wrap/line_geometry.h"

#include <algorithm>
#include <cmath>

#include <QTextLayout>

#include "shell/text_area/wrap/character_classes.h"

// A line of common characters is measured character by character from the advances, as it was
// broken. Each display line of a shaped line is set by Qt on its own, from the breaks the word
// wrap chose, so the picture can't have another number of rows than the count; that layout then
// tells where a place stands and which place stands at a pen position, in either direction.

QFont measuredFont(const QFont& font) {
  QFont measured = font;
  measured.setKerning(false);
  return measured;
}

const QTextLayout& LineGeometry::shapedPart(const WrappedLine& layout, int part) {
  if (const auto known = layout.shapedParts.find(part); known != layout.shapedParts.end())
    return *known->second;
  // A screenful of display lines is a few dozen; paging through a huge line must not keep them all.
  constexpr std::size_t MaxParts = 512;
  if (layout.shapedParts.size() >= MaxParts)
    layout.shapedParts.clear();
  // Controls are given the room of their boxes, which the painter draws into it. Blanks that end
  // a display line hang past its edge: left out, so that they can't push a line that reads right
  // to left past it.
  QString shown = layout.partText(part).first(layout.shapedLength(part)).toString();
  const QList<QTextLayout::FormatRange> controls = advances_.controlBoxes().standInsFor(shown);
  auto shaped = std::make_shared<QTextLayout>(shown, font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(static_cast<qreal>(advances_.tabAdvance(0)) / 64);
  // Every display line reads in the direction of its line, whatever it begins with.
  option.setTextDirection(layout.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  shaped->setTextOption(option);
  shaped->setFormats(controls);
  shaped->setCacheEnabled(true);
  shaped->beginLayout();
  QTextLine line = shaped->createLine();
  line.setLineWidth(static_cast<qreal>(width_) / 64);
  // On the font's baseline, whatever fallback font a glyph came from.
  line.setPosition(QPointF(0, ascent_ - line.ascent()));
  shaped->endLayout();
  return *layout.shapedParts.emplace(part, std::move(shaped)).first->second;
}

std::int64_t LineGeometry::xOf(const WrappedLine& layout, int part, int column) {
  const int begin = layout.partBegin(part);
  if (layout.shaped) {
    const int at = std::clamp(column - begin, 0, layout.shapedLength(part));
    return std::llround(shapedPart(layout, part).lineAt(0).cursorToX(at) * 64);
  }
  const QStringView text = layout.partText(part);
  const qsizetype end = std::clamp<qsizetype>(column - begin, 0, text.size());
  std::int64_t x = 0;
  for (qsizetype i = 0; i < end; ++i)
    x += advances_.ofCharacterAt(text, i, x);
  return x;
}

int LineGeometry::columnAt(const WrappedLine& layout, int part, std::int64_t x) {
  const int begin = layout.partBegin(part);
  const int end = layout.partEnd(part);
  if (layout.shaped) {
    // The place drawn nearest to `x`, the first of those drawn as near, both in the 1/64 px xOf
    // gives. Where runs of both directions meet, one pen position stands for several places (a
    // display line's start among them), and Qt's own hit testing may even answer with a place
    // drawn far from it.
    const QTextLayout& shaped = shapedPart(layout, part);
    const QTextLine line = shaped.lineAt(0);
    const auto distanceOf = [&](int place) {
      return std::abs(std::llround(line.cursorToX(place) * 64) - x);
    };
    const int length = layout.shapedLength(part);
    int at = 0;
    std::int64_t nearest = distanceOf(0);
    for (int place = 1; place <= length && nearest > 0; ++place) {
      const std::int64_t distance = distanceOf(place);
      if (distance < nearest && shaped.isValidCursorPosition(place)) {
        at = place;
        nearest = distance;
      }
    }
    // Past the drawn text: after the blanks that end the display line too. They are drawn at the
    // end of the text, so a pen position right there takes the first place, as above.
    return at == length && nearest > 0 ? end : begin + at;
  }
  const QStringView text = layout.partText(part);
  std::int64_t pen = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const std::int32_t advance = advances_.ofCharacterAt(text, i, pen);
    // The first place drawn at `x` or past it, or before it when `x` is nearer to its left half:
    // of places drawn at one spot (before characters that take no room), the first; never
    // between the halves of a surrogate pair.
    if (!splitsPair(text, i) && (x <= pen || x < pen + advance / 2))
      return begin + static_cast<int>(i);
    pen += advance;
  }
  // Past the text of a display line that wraps: stay on it, before the next display line.
  return end;
}
