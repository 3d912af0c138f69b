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
#include "shell/log_view_accessible.h"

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

LogView::LogView(QWidget* parent, int maxDisplayLines)
    : QAbstractScrollArea(parent),
      maxDisplayLines_(maxDisplayLines),
      dragScrollTimer_(new QTimer(this)) {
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
  LogViewAccessible::install();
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
  refused_ = false;
  const text::TextChange change = text_.assign(text);
  showChange(change);
  if (takeRefusal())
    throw platform::Exception(CapacityExceededMessage);
  return change;
}

text::TextChange LogView::readLines(platform::OpenFile& file, std::uint64_t availableMemory) {
  // Every text line takes a display line at least, and display lines are numbered with ints.
  const text::ReadLimits limits{.availableMemory = availableMemory,
                                .maxLines = static_cast<std::size_t>(maxDisplayLines_) - 1};
  refused_ = false;
  settleOfferedSelection();
  const std::uint64_t revision = text_.revision();
  // A read that failed half-way may have changed any line; one refused at once changed none.
  const auto showAnyChange = [&] { showChange({text_.revision() != revision, 0}); };
  text::TextChange change;
  try {
    change = text_.readLines(file, limits);
  } catch (const text::TooManyLines&) {
    setText({});
    throw platform::Exception(CapacityExceededMessage);
  } catch (...) {
    showAnyChange();
    throw;
  }
  showChange(change);
  if (takeRefusal())
    throw platform::Exception(CapacityExceededMessage);
  return change;
}

void LogView::showChange(text::TextChange change) {
  if (!change.changed)
    return;
  wrap_.forgetFrom(change.firstLine);
  const Selection before = selection_;
  // What was replaced is known when accessibility clients counted the old text.
  const std::optional<int> oldCharacters = std::exchange(countedCharacters_, std::nullopt);
  const std::uint64_t keptCharacters =
      characters_.lineStart(std::min(change.firstLine, characters_.countedLines()));
  characters_.forgetFrom(change.firstLine);
  selection_.collapseTo({});
  goalX_.reset();
  verticalScrollBar()->setValue(0);
  // A hidden view may not have the width it will be shown at yet: it counts the display lines
  // when they are first asked for.
  if (isVisible())
    ensureLayout();
  // A text that lost lines (emptied, truncated) may have nothing new to count, yet its range
  // shrank.
  updateScrollRange();
  viewport()->update();
  if (oldCharacters && LogViewAccessible::listened()) {
    const int kept = static_cast<int>(keptCharacters);
    LogViewAccessible::textReplaced(this, kept, *oldCharacters - kept);
  }
  selectionChanged(before);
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
  const Selection before = selection_;
  selection_.selectAll(text_);
  selectionChanged(before);
  offerSelection();
}

void LogView::clearSelection() {
  const Selection before = selection_;
  selection_.collapseTo(selection_.cursor());
  selectionChanged(before);
}

void LogView::setSelection(TextPosition anchor, TextPosition cursor) {
  const Selection before = selection_;
  const TextPosition end = endOf(text_);
  selection_.select(std::min(anchor, end), std::min(cursor, end));
  goalX_.reset();
  scrollToCaret();
  selectionChanged(before);
}

const CharacterIndex& LogView::characterIndex() {
  // Counted from the decoded lines themselves, so that the count can't drift from the text. It
  // is done once per line, and only for clients that ask.
  characters_.countTo(text_.lineCount(),
                      [this](std::size_t line) { return decodedLine(text_, line).size(); });
  return characters_;
}

int LogView::characterCount() {
  const CharacterIndex& index = characterIndex();
  std::uint64_t count = index.total();
  // Every line but the last ends with a line break; the last one only when the text does.
  if (!index.full() && count > 0 && !text_.endsWithLineBreak())
    --count;
  countedCharacters_ = static_cast<int>(std::min(count, CharacterIndex::MaxOffset));
  return *countedCharacters_;
}

int LogView::offsetOf(TextPosition position) {
  const CharacterIndex& index = characterIndex();
  if (position.line > index.countedLines())
    return static_cast<int>(CharacterIndex::MaxOffset);
  const std::uint64_t offset = index.lineStart(position.line) + position.column;
  return static_cast<int>(std::min(offset, CharacterIndex::MaxOffset));
}

TextPosition LogView::positionAtOffset(int offset) {
  const CharacterIndex& index = characterIndex();
  const std::uint64_t at = static_cast<std::uint64_t>(std::max(offset, 0));
  const std::size_t line = index.lineAt(at);
  const TextPosition position{line, static_cast<int>(at - index.lineStart(line))};
  return std::min(position, endOf(text_));
}

QString LogView::textBetween(TextPosition from, TextPosition to) const {
  Selection range;
  range.select(std::min(from, endOf(text_)), std::min(to, endOf(text_)));
  return range.selectedText(text_);
}

QRect LogView::characterRect(TextPosition position) {
  ensureLayout();
  const int top = TopMargin + (displayLineOf(position) - firstVisibleLine()) * lineHeight_;
  int left = 0;
  int right = 0;
  if (position.line < text_.lineCount()) {
    const std::size_t line = position.line;
    const LineLayout& layout = wrap_.layout(text_, line);
    const int part = displayLineOf(position) - wrap_.firstDisplayLineOf(line);
    WordWrap& wrap = wrap_.wrap();
    left = static_cast<int>(toPixels(wrap.xOf(layout, part, position.column)));
    right = position.column < layout.partEnd(part)
                ? static_cast<int>(toPixels(wrap.xOf(layout, part, position.column + 1)))
                : left;
  }
  return QRect(LeftMargin + left, top, std::max(right - left, 1), lineHeight_);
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
  const int first = firstVisibleLine();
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
  // The caret: a line of one pixel in the text's colour, as long as the view has the focus.
  if (hasFocus()) {
    const QRect caret = characterRect(selection_.cursor());
    painter.fillRect(caret.left(), caret.top(), 1, caret.height(), palette().color(QPalette::Text));
  }
}

LogView::SelectedSpan LogView::selectedIn(const LineLayout& layout, std::size_t line,
                                          int part) const {
  const auto [from, to] = selection_.range();
  if (from == to || line < from.line || line > to.line)
    return {};
  return {std::max(layout.partBegin(part), line == from.line ? from.column : 0),
          std::min(layout.partEnd(part), line == to.line ? to.column : INT_MAX),
          line < to.line && part + 1 == layout.partCount()};
}

void LogView::paintPart(QPainter& painter, const LineLayout& layout, std::size_t line, int part,
                        int top) {
  WordWrap& wrap = wrap_.wrap();
  const int begin = layout.partBegin(part);
  const int end = layout.partEnd(part);

  const SelectedSpan selected = selectedIn(layout, line, part);
  if (selected.begin < selected.end || (selected.lineBreak && selected.begin <= end)) {
    const qreal left = toPixels(wrap.xOf(layout, part, selected.begin));
    qreal right = toPixels(wrap.xOf(layout, part, selected.end));
    // A selected line break shows as a space's width after the line's last character.
    if (selected.lineBreak)
      right += QFontMetricsF(textFont()).horizontalAdvance(u' ');
    painter.fillRect(QRectF(LeftMargin + left, top, right - left, lineHeight_),
                     palette().color(QPalette::Highlight));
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
  const int end = layout.partEnd(part);

  // The layout draws the selection itself: in mixed directions one range of characters can be
  // several stretches on screen.
  QList<QTextLayout::FormatRange> selections;
  const SelectedSpan selected = selectedIn(layout, line, part);
  if (selected.begin < selected.end) {
    QTextLayout::FormatRange range{selected.begin, selected.end - selected.begin, {}};
    range.format.setBackground(palette().color(QPalette::Highlight));
    selections.push_back(range);
  }
  if (selected.lineBreak) {
    // The selected line break: a space's width after the line's end, on its reading side.
    const qreal space = QFontMetricsF(font()).horizontalAdvance(u' ');
    const qreal x = textLine.cursorToX(end);
    const qreal left = layout.text.isRightToLeft() ? x - space : x;
    painter.fillRect(QRectF(LeftMargin + left, top, space, lineHeight_),
                     palette().color(QPalette::Highlight));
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
  const TextPosition caret = selection_.cursor();
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const int step = event->key() == Qt::Key_Up       ? -1
                       : event->key() == Qt::Key_Down   ? 1
                       : event->key() == Qt::Key_PageUp ? -page
                                                        : page;
      // Through lines of any length the caret keeps to the column it started from.
      const std::int64_t x = goalX_.value_or(caretX());
      // A page turns with the caret.
      if (step == page || step == -page)
        scrollLines(step);
      moveCaret(positionByLines(step, x), extend);
      goalX_ = x;
      return;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
      const bool toEnd = event->key() == Qt::Key_End;
      if (control) {
        moveCaret(toEnd ? endOf(text_) : TextPosition{}, extend);
      } else if (caret.line < text_.lineCount()) {
        // To the start or end of the caret's display line.
        const int part = displayLineOf(caret) - wrap_.firstDisplayLineOf(caret.line);
        const LineLayout& layout = wrap_.layout(text_, caret.line);
        moveCaret({caret.line, toEnd ? layout.partEnd(part) : layout.partBegin(part)}, extend);
      }
      return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const bool left = event->key() == Qt::Key_Left;
      if (!extend && !selection_.empty()) {
        // Without Shift, an arrow ends a selection at its side.
        const auto [from, to] = selection_.range();
        moveCaret(left ? from : to, false);
      } else {
        moveCaret(nextPosition(caret, left ? -1 : 1), extend);
      }
      return;
    }
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void LogView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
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
  moveCaret(at, event->modifiers() & Qt::ShiftModifier);
  dragging_ = true;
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
  setSelection({at.line, begin}, {at.line, end});
  dragging_ = false;
  tripleClickClock_.start();
  tripleClickPoint_ = event->position().toPoint();
  offerSelection();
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
  if (wrap_.countRest(text_, maxDisplayLines_)) {
    updateScrollRange();
    return;
  }
  // Dropped at once, so that nothing counts it again: not the repaint at the end of the batch,
  // not the resize when the view is shown.
  setText({});
  refused_ = true;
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

void LogView::moveCaret(TextPosition position, bool extend) {
  const Selection before = selection_;
  if (extend)
    selection_.extendTo(position);
  else
    selection_.collapseTo(position);
  goalX_.reset();
  scrollToCaret();
  selectionChanged(before);
  // A selection made with Shift and the keys is offered at once; a drag's when the button goes up.
  if (extend && !dragging_)
    offerSelection();
}

void LogView::scrollToCaret() {
  const int displayLine = displayLineOf(selection_.cursor());
  const int first = firstVisibleLine();
  if (displayLine < first)
    scrollLines(displayLine - first);
  else if (displayLine >= first + visibleRows())
    scrollLines(displayLine - (first + visibleRows() - 1));
}

std::int64_t LogView::caretX() {
  const TextPosition caret = selection_.cursor();
  if (caret.line >= text_.lineCount())
    return 0;
  const LineLayout& layout = wrap_.layout(text_, caret.line);
  return wrap_.wrap().xOf(layout, displayLineOf(caret) - wrap_.firstDisplayLineOf(caret.line),
                          caret.column);
}

TextPosition LogView::positionByLines(int lines, std::int64_t x) {
  if (text_.lineCount() == 0)
    return {};
  const int from = displayLineOf(selection_.cursor());
  const int last = displayLineOf(endOf(text_));
  const int to =
      static_cast<int>(std::clamp<long long>(static_cast<long long>(from) + lines, 0, last));
  if (to >= lineCount())
    return endOf(text_);
  const std::size_t line = wrap_.lineOf(to);
  const int part = to - wrap_.firstDisplayLineOf(line);
  return {line, wrap_.wrap().columnAt(wrap_.layout(text_, line), part, x)};
}

void LogView::selectionChanged(const Selection& before) {
  viewport()->update();
  if (!LogViewAccessible::listened())
    return;
  if (selection_.cursor() != before.cursor())
    LogViewAccessible::caretMoved(this);
  if (selection_.range() != before.range() && !(selection_.empty() && before.empty()))
    LogViewAccessible::selectionChanged(this);
}

void LogView::dragTo(QPoint point) {
  const Selection before = selection_;
  selection_.extendTo(positionAt(point));
  selectionChanged(before);
}

void LogView::selectLine(std::size_t line) {
  // The line and its break, as an editor selects a paragraph; the last line has none.
  const TextPosition next{line + 1, 0};
  const TextPosition end = endOf(text_);
  const Selection before = selection_;
  selection_.select(
      {line, 0}, next <= end ? next : TextPosition{line, static_cast<int>(lineText(line).size())});
  dragging_ = false;
  selectionChanged(before);
  offerSelection();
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
