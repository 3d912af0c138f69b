/*
 * Translates between places in the text (line and column) and display lines with pen positions.
 * The counter holds how many display lines each text line takes, and the cache holds the lines
 * decoded and wrapped; layout() joins the two, and the queries below that need a line's wrapping
 * go through it. reset() has to come first, since it gives the counter the font and width to wrap
 * with.
 */
#include "shell/text_area/log_layout.h"

#include <algorithm>

void LogLayout::reset(const QFont& font, int width) {
  width_ = width;
  ready_ = true;
  // Cached lines were broken at the old font and width, so they go together with the counts.
  counter_.reset(font, width);
  lines_.clear();
}

void LogLayout::countTailFirst(std::size_t tailFrom) {
  // The callback goes through layout(), so a line counted this way also lands in the cache.
  counter_.countTailFirst(text_, tailFrom,
                          [this](std::size_t line) { return layout(line).partCount(); });
}

const WrappedLine& LogLayout::layout(std::size_t line) {
  // A cached line returns early, so the counter hears of a line only when it is newly made.
  if (const WrappedLine* known = lines_.find(line))
    return *known;
  const WrappedLine& made = lines_.make(text_, line, counter_.wrap());
  // A line numbered for now takes its place in the numbering once its display lines are known.
  counter_.laidOut(line, made.partCount());
  return made;
}

bool LogLayout::countRest() {
  return counter_.countRest(text_, maxDisplayLines_);
}

int LogLayout::displayLineOf(TextPosition position) {
  if (position.line >= text_.lineCount())
    return counter_.displayLineCount();  // the empty place after a final line break
  return counter_.firstDisplayLineOf(position.line) + layout(position.line).partOf(position.column);
}

int LogLayout::lineLength(std::size_t line) {
  return line < text_.lineCount() ? layout(line).length : 0;
}

std::int64_t LogLayout::xOf(TextPosition position) {
  if (position.line >= text_.lineCount())
    return 0;
  const int part = displayLineOf(position) - firstDisplayLineOf(position.line);
  return wrap().geometry().xOf(layout(position.line), part, position.column);
}

TextPosition LogLayout::positionAt(int displayLine, std::int64_t x) {
  const int total = displayLineCount();
  if (total == 0 || displayLine < 0)
    return {};
  if (displayLine >= total)
    return endOf(text_);
  const std::size_t line = lineOf(displayLine);
  const int part = displayLine - firstDisplayLineOf(line);
  return {line, wrap().geometry().columnAt(layout(line), part, x)};
}

std::pair<TextPosition, TextPosition> LogLayout::displayLineBounds(TextPosition position) {
  if (position.line >= text_.lineCount())
    return {position, position};
  const int part = displayLineOf(position) - firstDisplayLineOf(position.line);
  const WrappedLine& line = layout(position.line);
  return {{position.line, line.partBegin(part)}, {position.line, line.partEnd(part)}};
}

TextPosition LogLayout::displayLineStart(int displayLine) {
  if (displayLine < 0 || displayLine >= displayLineCount())
    return {};
  const std::size_t line = lineOf(displayLine);
  return {line, layout(line).partBegin(displayLine - firstDisplayLineOf(line))};
}

TextPosition LogLayout::nextPosition(TextPosition from, int direction) {
  if (direction < 0) {
    if (from.column > 0)
      return {from.line, layout(from.line).nextColumn(from.column, -1)};
    // From the place after a final line break, this leads to the end of the last text line.
    if (from.line > 0)
      return {from.line - 1, lineLength(from.line - 1)};
  } else if (from.line < text_.lineCount()) {
    const WrappedLine& line = layout(from.line);
    if (from.column < line.length)
      return {from.line, line.nextColumn(from.column, 1)};
    // The next line's start counts only if the text reaches that far; otherwise `from` comes back
    // unchanged, which tells the caller there is nowhere to go.
    if (TextPosition{from.line + 1, 0} <= endOf(text_))
      return {from.line + 1, 0};
  }
  return from;
}

std::pair<std::int64_t, std::int64_t> LogLayout::characterSpan(TextPosition position) {
  if (position.line >= text_.lineCount())
    return {0, 0};
  const WrappedLine& line = layout(position.line);
  const int part = displayLineOf(position) - firstDisplayLineOf(position.line);
  const std::int64_t left = wrap().geometry().xOf(line, part, position.column);
  // The right edge is measured on the same part: if a part ends at column 10, the character at 9
  // ends at column 10 of this part, though displayLineOf() puts column 10 on the next.
  return {left, position.column < line.partEnd(part)
                    ? wrap().geometry().xOf(line, part, position.column + 1)
                    : left};
}

TextPosition LogLayout::endViewStart() {
  if (ready() && !countIncomplete())
    return displayLineStart(std::max(displayLineCount() - 1, 0));
  const std::size_t lines = text_.lineCount();
  return {lines > 0 ? lines - 1 : 0, 0};
}
