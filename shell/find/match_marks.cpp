/*
 * Finds the matches in the lines on screen afresh at each call and fills the rectangles behind
 * them. The viewport's corners give the range of lines, the query gives byte spans in each line's
 * bytes, and these become columns that markSpan turns into rectangles. The fill is opaque, so the
 * text has to be painted after it.
 */
#include "shell/find/match_marks.h"

#include <QPainter>

#include "shell/text_area/log_view.h"
#include "shell/text_area/wrap/byte_decoding.h"

namespace {

void markSpan(QPainter& painter, LogView& view, TextPosition begin, TextPosition end) {
  const QRect from = view.characterRect(begin);
  const QRect to = view.characterRect(end);
  const int right = view.viewport()->width();
  if (from.top() == to.top()) {
    painter.fillRect(from.left(), from.top(), to.left() - from.left(), from.height(), MarkColour);
    return;
  }
  painter.fillRect(from.left(), from.top(), right - from.left(), from.height(), MarkColour);
  // QRect's bottom is its last pixel row, so the next row starts one below. With rows 16 high, a
  // match from top 0 to top 48 fills 32 pixels from 16 on; one ending at top 16 has no rows
  // between.
  if (to.top() > from.bottom() + 1)
    painter.fillRect(0, from.bottom() + 1, right, to.top() - from.bottom() - 1, MarkColour);
  painter.fillRect(LogView::LeftMargin, to.top(), to.left() - LogView::LeftMargin, to.height(),
                   MarkColour);
}

}  // namespace

void paintMatchMarks(QPainter& painter, LogView& view, const text::LogText& text,
                     const FindQuery& query) {
  if (!query.canMatch())
    return;
  const QRect area = view.viewport()->rect();
  const TextPosition first = view.positionAt(area.topLeft());
  const TextPosition last = view.positionAt(area.bottomRight());
  for (std::size_t line = first.line; line <= last.line && line < text.lineCount(); ++line) {
    const std::uint64_t end = line + 1 < text.lineCount() ? text.lineStart(line + 1) : text.size();
    // Measured from the line starts, before the line's bytes are fetched.
    if (end - text.lineStart(line) > MarkedLineLimit)
      continue;
    const std::string bytes = text.fetchLine(line);
    const std::string_view lineBytes(bytes);
    query.forEachIn(lineBytes, [&](ByteSpan span) {
      const auto column = [&](std::size_t at) {
        // Spans count bytes but positions count UTF-16 units: in "ä error" the match at byte 3 is
        // at column 2.
        return static_cast<int>(decodeLogBytes(lineBytes.substr(0, at)).size());
      };
      markSpan(painter, view, {line, column(span.at)}, {line, column(span.at + span.length)});
    });
  }
}
