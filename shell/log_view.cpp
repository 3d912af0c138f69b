#include "shell/log_view.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>

#include "platform/exception.h"
#include "shell/byte_decoding.h"
#include "shell/colours.h"
#include "shell/lazy_text_mime_data.h"

// The view keeps the text as bytes with an index of where lines start, and for every line the
// number of display lines it wraps to. Painting finds the first visible line by binary search
// over those counts and decodes and lays out just the lines on screen. Lines of common characters
// are drawn without kerning or ligatures, so each character advances exactly as measured and a
// display line is never wider than the width it was wrapped to; other lines are drawn from the
// QTextLayout that wrapped them. Controls show as their pictures, in a dimmer colour.

namespace {

constexpr int DragScrollInterval = 50;  // ms between lines while dragging past the edge

qreal toPixels(std::int64_t fixed) {
  return static_cast<qreal>(fixed) / 64;
}

bool isWordCharacter(QChar c) {
  return c.isLetterOrNumber() || c == u'_';
}

}  // namespace

LogView::LogView(QWidget* parent)
    : QAbstractScrollArea(parent), dragScrollTimer_(new QTimer(this)) {
  QPalette whiteOnNavy = palette();
  whiteOnNavy.setColor(QPalette::Base, colours::Navy);
  whiteOnNavy.setColor(QPalette::Text, colours::White);
  setPalette(whiteOnNavy);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  horizontalScrollBar()->setRange(0, 0);  // lines wrap: nothing to scroll sideways
  verticalScrollBar()->setSingleStep(1);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  dragScrollTimer_->setInterval(DragScrollInterval);
  connect(dragScrollTimer_, &QTimer::timeout, this, [this] {
    const int height = viewport()->height();
    scrollLines(dragPoint_.y() < 0 ? -1 : dragPoint_.y() >= height ? 1 : 0);
    dragTo(dragPoint_);
  });
}

LogView::~LogView() = default;

text::TextChange LogView::setText(std::string_view text) {
  settleOfferedSelection();
  const text::TextChange change = text_.assign(text);
  showChange(change);
  return change;
}

text::TextChange LogView::readLines(platform::OpenFile& file, std::uint64_t availableMemory) {
  // Every text line takes a display line at least, and display lines are numbered with ints.
  const text::ReadLimits limits{.availableMemory = availableMemory,
                                .maxLines = static_cast<std::size_t>(INT_MAX) - 1};
  settleOfferedSelection();
  const std::uint64_t revision = text_.revision();
  // A read that failed half-way may have changed any line; one refused at once changed none.
  const auto showAnyChange = [&] { showChange({text_.revision() != revision, 0}); };
  text::TextChange change;
  try {
    change = text_.readLines(file, limits);
  } catch (const text::TooManyLines&) {
    showAnyChange();
    throw platform::Exception(CapacityExceededMessage);
  } catch (...) {
    showAnyChange();
    throw;
  }
  showChange(change);
  return change;
}

void LogView::showChange(text::TextChange change) {
  if (!change.changed)
    return;
  wrap_.forgetFrom(change.firstLine);
  selection_.collapseTo({});
  verticalScrollBar()->setValue(0);
  // A hidden view may not have the width it will be shown at yet: it counts the display lines
  // when they are first asked for.
  if (isVisible())
    ensureLayout();
  viewport()->update();
}

int LogView::lineCount() {
  ensureLayout();
  return wrap_.displayLineCount();
}

void LogView::scrollLines(int lines) {
  const long long last = std::max(lineCount() - 1, 0);
  const long long target =
      std::clamp<long long>(static_cast<long long>(verticalScrollBar()->value()) + lines, 0, last);
  verticalScrollBar()->setValue(static_cast<int>(target));
}

int LogView::firstVisibleLine() const {
  return verticalScrollBar()->value();
}

QString LogView::selectedText() const {
  return selection_.selectedText(text_);
}

void LogView::selectAll() {
  selection_.selectAll(text_);
  offerSelection();
  viewport()->update();
}

void LogView::clearSelection() {
  selection_.collapseTo(selection_.cursor());
  viewport()->update();
}

void LogView::copy() {
  if (!selection_.empty())
    QApplication::clipboard()->setText(selectedText());
}

QMenu* LogView::createContextMenu() {
  auto* menu = new QMenu(this);
  QAction* copyAction = menu->addAction(QStringLiteral("Kopieren"), this, &LogView::copy);
  copyAction->setShortcut(QKeySequence::Copy);
  copyAction->setEnabled(!selection_.empty());
  menu->addSeparator();
  menu->addAction(QStringLiteral("Alles markieren"), this, &LogView::selectAll)
      ->setShortcut(QKeySequence::SelectAll);
  return menu;
}

void LogView::paintEvent(QPaintEvent* event) {
  ensureLayout();
  QPainter painter(viewport());
  painter.setFont(textFont());
  painter.setPen(palette().color(QPalette::Text));
  const int total = wrap_.displayLineCount();
  const int first = firstVisibleLine();
  if (first >= total)
    return;
  std::size_t line = wrap_.lineOf(first);
  int part = first - wrap_.firstDisplayLineOf(line);
  const int bottom = event->rect().bottom();
  for (int top = TopMargin; top <= bottom && line < text_.lineCount(); top += lineHeight_) {
    const LineLayout& layout = wrap_.layout(text_, line);
    const int parts = layout.partCount();
    if (top + lineHeight_ > event->rect().top()) {
      if (layout.shaped)
        paintShapedPart(painter, layout, line, part, top);
      else
        paintPart(painter, layout, line, part, top);
    }
    if (++part == parts) {
      ++line;
      part = 0;
    }
  }
}

void LogView::paintPart(QPainter& painter, const LineLayout& layout, std::size_t line, int part,
                        int top) {
  WordWrap& wrap = wrap_.wrap();
  const int begin = layout.partBegin(part);
  const int end = layout.partEnd(part);

  const auto [from, to] = selection_.range();
  if (from != to && from.line <= line && line <= to.line) {
    const int selectedBegin = std::max(begin, line == from.line ? from.column : 0);
    const int selectedEnd = std::min(end, line == to.line ? to.column : INT_MAX);
    // A selected line break shows as a space's width after the line's last character.
    const bool breakSelected = line < to.line && part + 1 == layout.partCount();
    if (selectedBegin < selectedEnd || (breakSelected && selectedBegin <= end)) {
      const qreal left = toPixels(wrap.xOf(layout, part, selectedBegin));
      qreal right = toPixels(wrap.xOf(layout, part, selectedEnd));
      if (breakSelected)
        right += QFontMetricsF(textFont()).horizontalAdvance(u' ');
      painter.fillRect(QRectF(LeftMargin + left, top, right - left, lineHeight_),
                       palette().color(QPalette::Highlight));
    }
  }

  // Tabs are not drawn but jump to the next stop, and controls are drawn as their pictures in
  // their own colour, so text is drawn run by run between them.
  const QStringView text(layout.text);
  const int baseline = top + ascent_;
  std::int64_t x = 0;
  int runBegin = begin;
  std::int64_t runX = 0;
  const auto drawRun = [&](int runEnd) {
    if (runEnd > runBegin)
      painter.drawText(QPointF(LeftMargin + toPixels(runX), baseline),
                       text.mid(runBegin, runEnd - runBegin).toString());
  };
  const auto isSpecial = [](QChar c) { return c == u'\t' || isPicturedControl(c.unicode()); };
  const QStringView partText = text.mid(begin, end - begin);
  if (std::any_of(partText.begin(), partText.end(), isSpecial)) {
    for (int i = begin; i < end; ++i) {
      const std::int64_t before = x;
      x += wrap.advanceAt(layout.text, i, x);
      if (!isSpecial(text[i]))
        continue;
      drawRun(i);
      if (text[i] != u'\t') {
        const QPen pen = painter.pen();
        painter.setPen(colours::ControlPicture);
        painter.drawText(QPointF(LeftMargin + toPixels(before), baseline),
                         QString(controlPicture(text[i].unicode())));
        painter.setPen(pen);
      }
      runBegin = i + 1;
      runX = x;
    }
  }
  drawRun(end);
}

void LogView::paintShapedPart(QPainter& painter, const LineLayout& layout, std::size_t line,
                              int part, int top) {
  QTextLayout& shaped = *layout.shaped;
  const QTextLine textLine = shaped.lineAt(part);
  const int begin = layout.partBegin(part);
  const int end = layout.partEnd(part);

  // The layout draws the selection itself: in mixed directions one range of characters can be
  // several stretches on screen.
  QList<QTextLayout::FormatRange> selections;
  const auto [from, to] = selection_.range();
  if (from != to && from.line <= line && line <= to.line) {
    const int selectedBegin = std::max(begin, line == from.line ? from.column : 0);
    const int selectedEnd = std::min(end, line == to.line ? to.column : INT_MAX);
    QTextLayout::FormatRange range{selectedBegin, selectedEnd - selectedBegin, {}};
    range.format.setBackground(palette().color(QPalette::Highlight));
    if (range.length > 0)
      selections.push_back(range);
    if (line < to.line && part + 1 == layout.partCount()) {
      // The selected line break: a space's width after the line's end, on its reading side.
      const qreal space = QFontMetricsF(font()).horizontalAdvance(u' ');
      const qreal x = textLine.cursorToX(end);
      const qreal left = layout.text.isRightToLeft() ? x - space : x;
      painter.fillRect(QRectF(LeftMargin + left, top, space, lineHeight_),
                       palette().color(QPalette::Highlight));
    }
  }
  // Only this display line: the others have rows of their own, and glyphs of a taller fallback
  // font must not reach into them.
  const QRectF row(0, top, viewport()->width(), lineHeight_);
  painter.save();
  painter.setClipRect(row);
  shaped.draw(&painter, QPointF(LeftMargin, top - part * lineHeight_), selections, row);
  painter.restore();
}

void LogView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (viewport()->width() == layoutWidth_) {
    updateScrollRange();
    return;
  }
  // Keep the text line at the top in view while the wrap changes beneath it.
  const std::size_t topLine = wrap_.displayLineCount() > 0 ? wrap_.lineOf(firstVisibleLine()) : 0;
  relayOut();
  if (topLine < text_.lineCount())
    verticalScrollBar()->setValue(wrap_.firstDisplayLineOf(topLine));
}

void LogView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    fontChanged_ = true;
    ensureLayout();
    updateScrollRange();
    viewport()->update();
  }
  QAbstractScrollArea::changeEvent(event);
}

void LogView::scrollContentsBy(int, int) {
  viewport()->update();
}

void LogView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
    return;
  }
  if (event->matches(QKeySequence::Copy)) {
    copy();
    return;
  }
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  const bool control = event->modifiers() & Qt::ControlModifier;
  const int page = visibleRows();
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const int step = event->key() == Qt::Key_Up       ? -1
                       : event->key() == Qt::Key_Down   ? 1
                       : event->key() == Qt::Key_PageUp ? -page
                                                        : page;
      if (extend)
        moveCursorByLines(step);
      else
        scrollLines(step);
      return;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
      const bool toEnd = event->key() == Qt::Key_End;
      if (control && extend) {
        startKeyboardSelection();
        moveCursor(toEnd ? endOf(text_) : TextPosition{});
      } else if (control) {
        scrollLines(toEnd ? lineCount() : -lineCount());
      } else if (extend && text_.lineCount() > 0) {
        // To the start or end of the cursor's display line.
        startKeyboardSelection();
        const TextPosition cursor = selection_.cursor();
        if (cursor.line >= text_.lineCount())
          return;  // the empty place after a final line break
        const int part = displayLineOf(cursor) - wrap_.firstDisplayLineOf(cursor.line);
        const LineLayout& layout = wrap_.layout(text_, cursor.line);
        moveCursor({cursor.line, toEnd ? layout.partEnd(part) : layout.partBegin(part)});
      }
      return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (extend && text_.lineCount() > 0) {
        startKeyboardSelection();
        moveCursor(nextPosition(selection_.cursor(), event->key() == Qt::Key_Left ? -1 : 1));
      }
      return;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void LogView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  const TextPosition at = positionAt(point);
  const bool thirdClick =
      tripleClickClock_.isValid() &&
      tripleClickClock_.elapsed() < QApplication::doubleClickInterval() &&
      (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance();
  tripleClickClock_.invalidate();
  if (thirdClick && !(event->modifiers() & Qt::ShiftModifier) && at.line < text_.lineCount()) {
    selectLine(at.line);
    return;
  }
  if (event->modifiers() & Qt::ShiftModifier)
    selection_.extendTo(at);
  else
    selection_.collapseTo(at);
  dragging_ = true;
  viewport()->update();
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_)
    return;
  dragPoint_ = event->position().toPoint();
  dragTo(dragPoint_);
  const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
  if (outside && !dragScrollTimer_->isActive())
    dragScrollTimer_->start();
  else if (!outside)
    dragScrollTimer_->stop();
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    dragScrollTimer_->stop();
    offerSelection();
  }
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || text_.lineCount() == 0)
    return;
  // Selects the word under the pointer, or the single character when it isn't part of one.
  const TextPosition at = positionAt(event->position().toPoint());
  const QString text = lineText(at.line);
  int begin = std::min(at.column, static_cast<int>(text.size()));
  int end = begin;
  while (end < text.size() && isWordCharacter(text[end]))
    ++end;
  while (begin > 0 && isWordCharacter(text[begin - 1]))
    --begin;
  if (begin == end && end < text.size())
    ++end;
  selection_.select({at.line, begin}, {at.line, end});
  dragging_ = false;
  tripleClickClock_.start();
  tripleClickPoint_ = event->position().toPoint();
  offerSelection();
  viewport()->update();
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
  const std::unique_ptr<QMenu> menu(createContextMenu());
  menu->exec(event->globalPos());
}

void LogView::ensureLayout() {
  if (fontChanged_ || viewport()->width() != layoutWidth_) {
    relayOut();
  } else if (wrap_.countedLines() < text_.lineCount()) {
    countRest();
  } else {
    // A text that lost lines (emptied, truncated) has nothing new to count, yet its range shrank.
    updateScrollRange();
  }
}

void LogView::relayOut() {
  const QFont font = textFont();
  const QFontMetrics metrics(font);
  lineHeight_ = std::max(metrics.height(), 1);
  ascent_ = metrics.ascent();
  layoutWidth_ = viewport()->width();
  fontChanged_ = false;
  // Shaped lines are laid out in the font as it is, with kerning and ligatures.
  wrap_.reset(this->font(), layoutWidth_ - LeftMargin - RightMargin);
  countRest();
}

void LogView::countRest() {
  const bool counted = wrap_.countRest(text_);
  updateScrollRange();
  if (!counted)
    throw platform::Exception(CapacityExceededMessage);
}

void LogView::updateScrollRange() {
  verticalScrollBar()->setRange(0, std::max(wrap_.displayLineCount() - 1, 0));
  verticalScrollBar()->setPageStep(visibleRows());
}

int LogView::visibleRows() const {
  return std::max((viewport()->height() - TopMargin) / lineHeight_, 1);
}

QFont LogView::textFont() const {
  // Kerning and ligatures would make drawn text narrower or wider than its measured advances.
  QFont plain = font();
  plain.setKerning(false);
  plain.setStyleStrategy(QFont::PreferNoShaping);
  return plain;
}

TextPosition LogView::positionAt(QPoint point) {
  ensureLayout();
  const int total = wrap_.displayLineCount();
  if (total == 0)
    return {};
  const int row = point.y() < TopMargin ? -1 : (point.y() - TopMargin) / lineHeight_;
  const int displayLine = firstVisibleLine() + row;
  if (displayLine < 0)
    return {};
  if (displayLine >= total)
    return endOf(text_);
  const std::size_t line = wrap_.lineOf(displayLine);
  const int part = displayLine - wrap_.firstDisplayLineOf(line);
  const LineLayout& layout = wrap_.layout(text_, line);
  return {line, wrap_.wrap().columnAt(layout, part, std::int64_t{point.x() - LeftMargin} * 64)};
}

QString LogView::lineText(std::size_t line) {
  return line < text_.lineCount() ? wrap_.layout(text_, line).text : QString();
}

TextPosition LogView::nextPosition(TextPosition from, int direction) {
  if (direction < 0) {
    if (from.column > 0)
      return {from.line, WordWrap::nextColumn(wrap_.layout(text_, from.line), from.column, -1)};
    if (from.line > 0)
      return {from.line - 1, static_cast<int>(lineText(from.line - 1).size())};
  } else if (from.line < text_.lineCount()) {
    const LineLayout& layout = wrap_.layout(text_, from.line);
    if (from.column < layout.text.size())
      return {from.line, WordWrap::nextColumn(layout, from.column, 1)};
    if (TextPosition{from.line + 1, 0} <= endOf(text_))
      return {from.line + 1, 0};
  }
  return from;
}

int LogView::displayLineOf(TextPosition position) {
  ensureLayout();
  if (position.line >= text_.lineCount())
    return wrap_.displayLineCount();  // the empty place after a final line break
  const LineLayout& layout = wrap_.layout(text_, position.line);
  int part = 0;
  // A position where a display line wraps belongs to the later one, except at the line's end.
  while (part + 1 < layout.partCount() && position.column >= layout.partBegin(part + 1))
    ++part;
  return wrap_.firstDisplayLineOf(position.line) + part;
}

void LogView::moveCursor(TextPosition position) {
  selection_.extendTo(position);
  offerSelection();
  const int displayLine = displayLineOf(position);
  const int first = firstVisibleLine();
  if (displayLine < first)
    scrollLines(displayLine - first);
  else if (displayLine >= first + visibleRows())
    scrollLines(displayLine - (first + visibleRows() - 1));
  viewport()->update();
}

void LogView::moveCursorByLines(int lines) {
  if (text_.lineCount() == 0)
    return;
  startKeyboardSelection();
  const TextPosition cursor = selection_.cursor();
  const int from = displayLineOf(cursor);
  std::int64_t x = 0;
  if (cursor.line < text_.lineCount()) {
    const LineLayout& layout = wrap_.layout(text_, cursor.line);
    x = wrap_.wrap().xOf(layout, from - wrap_.firstDisplayLineOf(cursor.line), cursor.column);
  }
  const int last = displayLineOf(endOf(text_));
  const int to = std::clamp(from + lines, 0, last);
  if (to >= lineCount()) {
    moveCursor(endOf(text_));
    return;
  }
  const std::size_t line = wrap_.lineOf(to);
  const int part = to - wrap_.firstDisplayLineOf(line);
  moveCursor({line, wrap_.wrap().columnAt(wrap_.layout(text_, line), part, x)});
}

void LogView::startKeyboardSelection() {
  // Without a selection, keys extend from the start of the top visible line.
  if (!selection_.empty() || text_.lineCount() == 0)
    return;
  const int displayLine = displayLineOf(selection_.cursor());
  const int first = firstVisibleLine();
  if (displayLine >= first && displayLine < first + visibleRows())
    return;
  const std::size_t line = wrap_.lineOf(first);
  const int part = first - wrap_.firstDisplayLineOf(line);
  selection_.collapseTo({line, wrap_.layout(text_, line).partBegin(part)});
}

void LogView::dragTo(QPoint point) {
  selection_.extendTo(positionAt(point));
  viewport()->update();
}

void LogView::selectLine(std::size_t line) {
  // The line and its break, as an editor selects a paragraph; the last line has none.
  const TextPosition next{line + 1, 0};
  const TextPosition end = endOf(text_);
  selection_.select(
      {line, 0}, next <= end ? next : TextPosition{line, static_cast<int>(lineText(line).size())});
  dragging_ = false;
  offerSelection();
  viewport()->update();
}

void LogView::offerSelection() {
  QClipboard* clipboard = QApplication::clipboard();
  if (selection_.empty() || !clipboard->supportsSelection())
    return;
  const QPointer<LogView> view(this);
  const auto [from, to] = selection_.range();
  auto* data = new LazyTextMimeData([view, from, to] {
    Selection offered;
    offered.select(from, to);
    return view ? offered.selectedText(view->text_) : QString();
  });
  clipboard->setMimeData(data, QClipboard::Selection);
  offeredSelection_ = data;
  offeredRange_ = {from, to};
}

void LogView::settleOfferedSelection() {
  if (!offeredSelection_ || offeredSelection_->produced())
    return;
  const auto [from, to] = offeredRange_;
  const auto startOf = [this](std::size_t line) {
    return line < text_.lineCount() ? text_.lineStart(line) : text_.bytes().size();
  };
  if (startOf(to.line + 1) - startOf(from.line) <= MaxKeptSelectionBytes) {
    offeredSelection_->produceNow();
  } else if (QApplication::clipboard()->ownsSelection()) {
    QApplication::clipboard()->clear(QClipboard::Selection);
  }
  offeredSelection_ = nullptr;
}
