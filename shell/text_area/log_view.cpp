#include "shell/text_area/log_view.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <utility>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

#include "shell/colours.h"
#include "shell/text_area/cached_scroll_bar.h"
#include "shell/text_area/text_events.h"

// The view keeps, through its layout, for every text line the number of display lines it wraps
// to. Painting finds the first visible line by binary search over those counts and decodes and
// lays out just the lines on screen. A change of the text is counted again from its first changed
// line.

namespace {

constexpr int DragScrollInterval = 50;  // ms between lines while dragging past the edge
constexpr int CountLookInterval = 10;   // ms between looks whether the count behind has ended

qreal toPixels(std::int64_t fixed) {
  return static_cast<qreal>(fixed) / 64;
}

}  // namespace

LogView::LogView(const text::LogText& text, QWidget* parent, int maxDisplayLines)
    : QAbstractScrollArea(parent),
      text_(text),
      layout_(text, maxDisplayLines),
      control_(text, layout_, *this),
      offsets_(text),
      changeTeller_(text, offsets_),
      fileLoss_(
          [this] {
            viewport()->update();
            emit fileChanged();
          },
          [this](const std::string& reason) {
            viewport()->update();
            emit fileUnreadable(QByteArray::fromStdString(reason));
          }),
      dragScrollTimer_(new QTimer(this)),
      countLook_(new QTimer(this)) {
  QPalette whiteOnNavy = palette();
  whiteOnNavy.setColor(QPalette::Base, colours::Navy);
  whiteOnNavy.setColor(QPalette::Text, colours::White);
  setPalette(whiteOnNavy);
  setVerticalScrollBar(new CachedScrollBar(Qt::Vertical));
  setHorizontalScrollBar(new CachedScrollBar(Qt::Horizontal));
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  horizontalScrollBar()->setRange(0, 0);  // lines wrap: nothing to scroll sideways
  verticalScrollBar()->setSingleStep(1);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  updatePaintStyle();
  dragScrollTimer_->setInterval(DragScrollInterval);
  countLook_->setInterval(CountLookInterval);
  connect(countLook_, &QTimer::timeout, this, &LogView::countBehindEnded);
  connect(dragScrollTimer_, &QTimer::timeout, this, [this] {
    const int height = viewport()->height();
    scrollLines(dragPoint_.y() < 0 ? -1 : dragPoint_.y() >= height ? 1 : 0);
    unlessFileChanged([&] { control_.dragTo(positionAt(dragPoint_)); });
  });
}

LogView::~LogView() = default;

void LogView::textAboutToChange() {
  emit textChanging();
  // The text is read by the counts behind until they are stopped.
  stopCountBehind(true);
  offsets_.stopCountBehind();
  control_.textAboutToChange();
  // What a client may know of the old end, kept for comparing once the change is known.
  changeTeller_.forgetOldEnd();
  if (events_ && events_->listening() && !showsNothing()) {
    // Bytes gone from the file are told as spaces.
    try {
      changeTeller_.keepOldEnd();
    } catch (const text::FileChanged&) {
      changeTeller_.forgetOldEnd();
    }
  }
}

void LogView::textChanged(text::TextChange change) {
  const auto shown = qScopeGuard([this, change] { emit textShown(change.changed); });
  // Held, the view keeps its place and its selection, whatever the new text does to them.
  const auto held = qScopeGuard([this, kept = selection(), top = verticalScrollBar()->value()] {
    if (holdView_)
      keepView(kept, top);
  });
  // The file read again: what is held now was read whole, also when it is what was held.
  if (fileLoss_.found())
    viewport()->update();
  if (!change.changed)
    return;
  refused_ = refusal_ = false;
  stopCountBehind(true);
  layout_.forgetFrom(change.firstLine);
  const std::optional<CharacterOffsets::Replaced> replaced = offsets_.forgetFrom(change.firstLine);
  // The caret goes where the view will stand once scrolled to the end, so that the keys go on
  // from what the user sees and a screen reader reads the newest line.
  caretWaitsForLayout_ = false;
  const Selection before =
      unlessFileChanged(Selection{}, [&] { return control_.textChanged(layout_.endViewStart()); });
  verticalScrollBar()->setValue(0);
  // A hidden view may not have the width it will be shown at yet: it counts the display lines
  // when they are first asked for, and places the caret then.
  const bool hidden = !isVisible();
  if (!hidden) {
    ensureLayout();
    if (!showsNothing())
      unlessFileChanged([&] { control_.textChanged(layout_.endViewStart()); });
  }
  // A text that lost lines (emptied, truncated) may have nothing new to count, yet its range
  // shrank.
  updateScrollRange();
  viewport()->update();
  // What was replaced is known when a client counted the old text.
  if (replaced && events_ && events_->listening())
    unlessFileChanged([&] { changeTeller_.tell(*replaced, *events_); });
  changeTeller_.forgetOldEnd();
  selectionChanged(before);
  caretWaitsForLayout_ = hidden;
  // A screen reader asks for places by character offsets, counted over the whole text up to the
  // place: those of a big text are counted before its first question.
  if (events_ && events_->listening() && text_.size() >= countBehindFrom_)
    offsets_.countBehind(startCount_);
}

int LogView::lineCount() {
  ensureLayout();
  return layout_.displayLineCount();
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

int LogView::textWidth() const {
  return viewport()->width() - LeftMargin - RightMargin;
}

int LogView::visibleRows() const {
  return std::max((viewport()->height() - TopMargin) / paintStyle_.rowHeight, 1);
}

QString LogView::textBetween(TextPosition from, TextPosition to) const {
  const TextPosition end = endOf(text_);
  return ::textBetween(text_, std::min(from, end), std::min(to, end));
}

std::pair<TextPosition, TextPosition> LogView::displayLineBounds(TextPosition position) {
  ensureLayout();
  if (showsNothing())
    return {};
  return unlessFileChanged(std::pair<TextPosition, TextPosition>{}, [&] {
    return layout_.displayLineBounds(std::min(position, endOf(text_)));
  });
}

QRect LogView::characterRect(TextPosition position) {
  ensureLayout();
  const int rowHeight = paintStyle_.rowHeight;
  const QRect first(LeftMargin, TopMargin, 1, rowHeight);
  if (showsNothing())
    return first;
  return unlessFileChanged(first, [&] {
    const int top = TopMargin + (layout_.displayLineOf(position) - firstVisibleLine()) * rowHeight;
    const auto [left, right] = layout_.characterSpan(position);
    const int leftPixels = static_cast<int>(toPixels(left));
    return QRect(LeftMargin + leftPixels, top,
                 std::max(static_cast<int>(toPixels(right)) - leftPixels, 1), rowHeight);
  });
}

TextPosition LogView::positionAt(QPoint point) {
  ensureLayout();
  if (showsNothing())
    return {};
  const int row = point.y() < TopMargin ? -1 : (point.y() - TopMargin) / paintStyle_.rowHeight;
  return unlessFileChanged(TextPosition{}, [&] {
    return layout_.positionAt(firstVisibleLine() + row, std::int64_t{point.x() - LeftMargin} * 64);
  });
}

void LogView::copy() {
  unlessFileChanged([&] { control_.copy(); });
}

QMenu* LogView::createContextMenu() {
  auto* menu = new QMenu(this);
  QAction* copyAction = menu->addAction(QStringLiteral("Kopieren"), this, &LogView::copy);
  copyAction->setShortcut(QKeySequence::Copy);
  copyAction->setEnabled(!selection().empty());
  menu->addSeparator();
  menu->addAction(QStringLiteral("Alles markieren"), this, &LogView::selectAll)
      ->setShortcut(QKeySequence::SelectAll);
  return menu;
}

void LogView::paintEvent(QPaintEvent* event) {
  ensureLayout();
  paintStyle_.highlight = palette().color(QPalette::Highlight);
  paintStyle_.rowWidth = viewport()->width();
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  if (showsNothing())
    return;
  const bool painted = unlessFileChanged(false, [&] {
    if (underlay_)
      underlay_(painter);
    LinePainter(layout_, paintStyle_)
        .paint(painter, firstVisibleLine(), TopMargin, event->rect(), selection(),
               text_.lineCount());
    return true;
  });
  if (!painted) {
    // Lines painted before one was found gone are lines of the last read, yet the view shows
    // nothing of a text it can't show whole.
    painter.fillRect(event->rect(), palette().brush(viewport()->backgroundRole()));
    return;
  }
  // The caret: a line of one pixel in the text's colour, as long as the view has the focus.
  if (hasFocus()) {
    const QRect caret = characterRect(selection().cursor());
    painter.fillRect(caret.left(), caret.top(), 1, caret.height(), palette().color(QPalette::Text));
  }
}

void LogView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (layout_.ready() && textWidth() == layout_.width()) {
    updateScrollRange();
    return;
  }
  // Keep the text line at the top in view while the wrap changes beneath it.
  const std::size_t topLine =
      layout_.displayLineCount() > 0 ? layout_.lineOf(firstVisibleLine()) : 0;
  unlessFileChanged([&] { relayOut(); });
  if (topLine < text_.lineCount() && !showsNothing())
    verticalScrollBar()->setValue(layout_.firstDisplayLineOf(topLine));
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
  ensureLayout();
  if (showsNothing() || !unlessFileChanged(true, [&] { return control_.keyPress(*event); }))
    QAbstractScrollArea::keyPressEvent(event);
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
  if (event->button() != Qt::LeftButton || showsNothing()) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  unlessFileChanged(
      [&] { control_.press(positionAt(point), point, event->modifiers() & Qt::ShiftModifier); });
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
  if (!control_.dragging())
    return;
  dragPoint_ = event->position().toPoint();
  unlessFileChanged([&] { control_.dragTo(positionAt(dragPoint_)); });
  const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
  if (outside && !dragScrollTimer_->isActive())
    dragScrollTimer_->start();
  else if (!outside)
    dragScrollTimer_->stop();
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && control_.dragging()) {
    dragScrollTimer_->stop();
    control_.release();
  }
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || showsNothing())
    return;
  const QPoint point = event->position().toPoint();
  unlessFileChanged([&] { control_.doubleClick(positionAt(point), point); });
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
  const std::unique_ptr<QMenu> menu(createContextMenu());
  menu->exec(event->globalPos());
}

void LogView::showAsReloaded() {
  if (holdView_)
    return;
  const Selection before = selection();
  ensureLayout();
  if (!showsNothing())
    unlessFileChanged([&] { control_.textChanged(layout_.endViewStart()); });
  verticalScrollBar()->setValue(0);
  tellSelectionChange(before, false);
}

void LogView::keepView(const Selection& kept, int top) {
  if (showsNothing())
    return;
  const TextPosition end = endOf(text_);
  if (selection().anchor() != kept.anchor() || selection().cursor() != kept.cursor()) {
    unlessFileChanged(
        [&] { control_.setSelection(std::min(kept.anchor(), end), std::min(kept.cursor(), end)); });
  }
  verticalScrollBar()->setValue(std::min(top, verticalScrollBar()->maximum()));
}

void LogView::selectionChanged(const Selection& before) {
  tellSelectionChange(before, true);
}

void LogView::tellSelectionChange(const Selection& before, bool tellCaret) {
  viewport()->update();
  if (selection().cursor() != before.cursor())
    caretWaitsForLayout_ = false;  // moved by the user, or put in its place
  // A hidden view's caret is nobody's to follow; a screen reader told of it before the view has
  // the focus takes the move for the focus and then passes over the focus itself.
  if (!isVisible() || !events_ || !events_->listening())
    return;
  const Selection& now = selection();
  unlessFileChanged([&] {
    if (tellCaret && now.cursor() != before.cursor())
      events_->caretMoved(offsets_.offsetOf(now.cursor()));
    if (now.range() != before.range() && !(now.empty() && before.empty())) {
      const auto [from, to] = now.range();
      events_->selectionChanged(offsets_.offsetOf(from), offsets_.offsetOf(to));
    }
  });
}

void LogView::ensureLayout() {
  if (showsNothing())
    return;
  unlessFileChanged([&] {
    if (fontChanged_ || !layout_.ready() || textWidth() != layout_.width()) {
      relayOut();
    } else if (layout_.countIncomplete()) {
      countRest();
    }
    if (layout_.provisional())
      settleAroundView();
    // Placed once shown, at the width the view has then. Nobody was told of the caret while the
    // view was hidden; a screen reader reads it when the view takes the focus.
    if (caretWaitsForLayout_ && isVisible() && !layout_.countIncomplete()) {
      caretWaitsForLayout_ = false;
      control_.textChanged(layout_.endViewStart());
      viewport()->update();
    }
  });
}

void LogView::relayOut() {
  // What was counted at the old width or font wraps otherwise now.
  stopCountBehind(false);
  updatePaintStyle();
  fontChanged_ = false;
  // Shaped lines are laid out in the font as it is, with kerning and ligatures.
  layout_.reset(font(), textWidth());
  countRest();
}

void LogView::countRest() {
  const std::uint64_t bytes = layout_.bytesLeftToCount();
  if (countBehind_ || (bytes >= countBehindFrom_ && startCountBehind(bytes))) {
    updateScrollRange();
    return;
  }
  counted(layout_.countRest());
}

bool LogView::startCountBehind(std::uint64_t bytes) {
  std::unique_ptr<WrapCache> twin = layout_.twinContinuing(bytes);
  if (!twin)
    return false;
  // The last lines are counted here and now, so that the newest can stand at the top: those in
  // the last 256 KiB, and at least the last line, which a huge one is counted of by laying it
  // out, as painting it needs.
  constexpr std::uint64_t TailBytes = std::uint64_t{256} << 10;
  const std::size_t lines = text_.lineCount();
  std::size_t tailFrom = lines > 0 ? lines - 1 : 0;
  while (tailFrom > 0 && text_.size() - text_.lineStart(tailFrom - 1) <= TailBytes)
    --tailFrom;
  try {
    countBehind_ = std::make_unique<CountBehind>(text_, tailFrom, std::move(twin),
                                                 layout_.maxDisplayLines(), startCount_);
  } catch (const std::system_error&) {
    return false;  // counted here, as a small text is
  }
  countLook_->start();
  try {
    layout_.countTailFirst(tailFrom);
  } catch (...) {
    stopCountBehind(false);  // the last lines are gone from the file: nothing is counted
    throw;
  }
  return true;
}

void LogView::countBehindEnded() {
  if (!countBehind_ || !countBehind_->ended())
    return;
  countLook_->stop();
  CountBehind::Result result = std::exchange(countBehind_, nullptr)->stop();
  if (result.failure) {
    unlessFileChanged([&] { std::rethrow_exception(result.failure); });
    return;
  }
  if (result.beyondCapacity) {
    // Found only now that the text has more display lines than can be numbered: shown as an
    // error, as a text refused at once is.
    unlessFileChanged([] { throw text::FileUnreadable(LogLayout::CapacityExceededMessage); });
    return;
  }
  const int top = firstVisibleLine();
  const std::size_t topLine = layout_.lineOf(top);
  const int part = top - layout_.firstDisplayLineOf(topLine);
  if (!layout_.takeCountBeforeTail(std::move(*result.counted))) {
    unlessFileChanged([] { throw text::FileUnreadable(LogLayout::CapacityExceededMessage); });
    return;
  }
  updateScrollRange();
  if (topLine < text_.lineCount())
    verticalScrollBar()->setValue(layout_.firstDisplayLineOf(topLine) + part);
  viewport()->update();
}

void LogView::stopCountBehind(bool keep) {
  if (!countBehind_)
    return;
  countLook_->stop();
  CountBehind::Result result = std::exchange(countBehind_, nullptr)->stop();
  if (keep && !result.failure && result.counted)
    layout_.takeCountBeforeTail(std::move(*result.counted));
}

void LogView::settleAroundView() {
  const int top = firstVisibleLine();
  const std::size_t topLine = layout_.lineOf(top);
  const int part = top - layout_.firstDisplayLineOf(topLine);
  const auto rows = static_cast<std::size_t>(visibleRows());
  layout_.settle(topLine - std::min(topLine, 2 * rows), topLine + 3 * rows);
  const int settledTop = layout_.firstDisplayLineOf(topLine) + part;
  updateScrollRange();
  if (settledTop != top)
    verticalScrollBar()->setValue(settledTop);
}

void LogView::counted(bool withinCapacity) {
  if (!withinCapacity) {
    // Nothing counts or paints it again: not the repaint at the end of a reload, not the resize
    // when the view is shown. The view stays empty until the text changes.
    refused_ = refusal_ = true;
    layout_.forgetFrom(0);
    verticalScrollBar()->setValue(0);
  }
  updateScrollRange();
}

void LogView::updateScrollRange() {
  verticalScrollBar()->setRange(0, std::max(layout_.displayLineCount() - 1, 0));
  verticalScrollBar()->setPageStep(visibleRows());
}

void LogView::updatePaintStyle() {
  paintStyle_ = LinePainter::styleFor(font(), LeftMargin);
}
