#include "shell/text_area/line_painter.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "shell/colours.h"
#include "shell/text_area/wrap/control_boxes.h"

namespace {

qreal toPixels(std::int64_t fixed) {
  return static_cast<qreal>(fixed) / 64;
}

}  // namespace

LinePainter::Style LinePainter::styleFor(const QFont& font, int left) {
  // Kerning and ligatures would make drawn text narrower or wider than its measured advances.
  QFont plain = measuredFont(font);
  plain.setStyleStrategy(QFont::PreferNoShaping);
  const QFontMetrics metrics(plain);
  Style style;
  style.plainFont = plain;
  style.left = left;
  style.rowHeight = std::max(metrics.height(), 1);
  style.ascent = metrics.ascent();
  return style;
}

void LinePainter::paint(QPainter& painter, int firstDisplayLine, int top, const QRect& area,
                        const Selection& selection, std::size_t lineCount) {
  std::size_t line = layout_.lineOf(firstDisplayLine);
  int part = firstDisplayLine - layout_.firstDisplayLineOf(line);
  const int bottom = area.bottom();
  painter.setFont(style_.plainFont);
  for (; top <= bottom && line < lineCount; top += style_.rowHeight) {
    const WrappedLine& laidOut = layout_.layout(line);
    const int parts = laidOut.partCount();
    if (top + style_.rowHeight > area.top()) {
      const SelectedSpan selected = selectedIn(laidOut, line, part, selection);
      if (laidOut.shaped)
        paintShapedPart(painter, laidOut, part, top, selected);
      else
        paintPart(painter, laidOut, part, top, selected);
    }
    if (++part == parts) {
      ++line;
      part = 0;
    }
  }
}

LinePainter::SelectedSpan LinePainter::selectedIn(const WrappedLine& layout, std::size_t line,
                                                  int part, const Selection& selection) {
  const auto [from, to] = selection.range();
  if (from == to || line < from.line || line > to.line)
    return {};
  return {std::max(layout.partBegin(part), line == from.line ? from.column : 0),
          std::min(layout.partEnd(part), line == to.line ? to.column : INT_MAX),
          line < to.line && part + 1 == layout.partCount()};
}

void LinePainter::paintPart(QPainter& painter, const WrappedLine& layout, int part, int top,
                            SelectedSpan selected) {
  WordWrap& wrap = layout_.wrap();
  const int end = layout.partEnd(part);

  if (selected.begin < selected.end || (selected.lineBreak && selected.begin <= end)) {
    const qreal left = toPixels(wrap.geometry().xOf(layout, part, selected.begin));
    qreal right = toPixels(wrap.geometry().xOf(layout, part, selected.end));
    // A selected line break shows as a space's width after the line's last character.
    if (selected.lineBreak)
      right += QFontMetricsF(style_.plainFont).horizontalAdvance(u' ');
    painter.fillRect(QRectF(style_.left + left, top, right - left, style_.rowHeight),
                     style_.highlight);
  }

  // Tabs are not drawn but jump to the next stop, and controls are drawn as their boxes, so text
  // is drawn run by run between them.
  const QStringView text = layout.partText(part);
  const int baseline = top + style_.ascent;
  std::int64_t x = 0;
  qsizetype runBegin = 0;
  std::int64_t runX = 0;
  const auto drawRun = [&](qsizetype runEnd) {
    if (runEnd > runBegin)
      painter.drawText(QPointF(style_.left + toPixels(runX), baseline),
                       text.mid(runBegin, runEnd - runBegin).toString());
  };
  const auto isSpecial = [](QChar c) { return c == u'\t' || isBoxedControl(c.unicode()); };
  if (std::any_of(text.begin(), text.end(), isSpecial)) {
    const ControlBoxes& boxes = wrap.advances().controlBoxes();
    for (qsizetype i = 0; i < text.size(); ++i) {
      const std::int64_t before = x;
      x += wrap.advanceAt(text, i, x);
      if (!isSpecial(text[i]))
        continue;
      drawRun(i);
      if (text[i] != u'\t')
        boxes.draw(painter, style_.left + toPixels(before), top, style_.rowHeight,
                   text[i].unicode(), colours::ControlBox);
      runBegin = i + 1;
      runX = x;
    }
  }
  drawRun(text.size());
}

void LinePainter::paintShapedPart(QPainter& painter, const WrappedLine& layout, int part, int top,
                                  SelectedSpan selected) {
  const QTextLayout& shaped = layout_.wrap().geometry().shapedPart(layout, part);
  const QTextLine textLine = shaped.lineAt(0);
  const int begin = layout.partBegin(part);

  // The layout draws the selection itself: in mixed directions one range of characters can be
  // several stretches on screen.
  QList<QTextLayout::FormatRange> selections;
  if (selected.begin < selected.end) {
    QTextLayout::FormatRange range{
        selected.begin - begin,
        std::min(selected.end - begin, textLine.textLength()) - (selected.begin - begin),
        {}};
    range.format.setBackground(style_.highlight);
    selections.push_back(range);
  }
  if (selected.lineBreak) {
    // The selected line break: a space's width after the line's end, on its reading side.
    const qreal space = QFontMetricsF(style_.plainFont).horizontalAdvance(u' ');
    const qreal x = textLine.cursorToX(textLine.textLength());
    const qreal left = layout.rightToLeft ? x - space : x;
    painter.fillRect(QRectF(style_.left + left, top, space, style_.rowHeight), style_.highlight);
  }
  // Glyphs of a taller fallback font must not reach into the rows above and below.
  const QRectF row(0, top, style_.rowWidth, style_.rowHeight);
  painter.save();
  painter.setClipRect(row);
  shaped.draw(&painter, QPointF(style_.left, top), selections, row);
  // Each control's room lies between its leading and trailing edge, in whichever direction it
  // was set.
  const QStringView text = layout.partText(part);
  const ControlBoxes& boxes = layout_.wrap().advances().controlBoxes();
  for (int i = 0; i < layout.shapedLength(part); ++i) {
    if (!isBoxedControl(text[i].unicode()))
      continue;
    const qreal leading = textLine.cursorToX(i, QTextLine::Leading);
    const qreal trailing = textLine.cursorToX(i, QTextLine::Trailing);
    boxes.draw(painter, style_.left + std::min(leading, trailing), top, style_.rowHeight,
               text[i].unicode(), colours::ControlBox);
  }
  painter.restore();
}
