#include "shell/text_area/log_view.h"

#include <algorithm>
#include <memory>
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
      fileLoss_(
          [this] {
            viewport()->update();
            emit fileChanged();
          },
          [this](const std::string& reason) {
            viewport()->update();
            emit fileUnreadable(QByteArray::fromStdString(reason));
          }),
      count_(text, layout_, *this),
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
  connect(countLook_, &QTimer::timeout, this,
          [this] { unlessFileChanged([&] { countBehindEnded(); }); });
  connect(dragScrollTimer_, &QTimer::timeout, this, [this] {
    unlessFileChanged([&] {
      const int height = viewport()->height();
      scrollBy(dragPoint_.y() < 0 ? -1 : dragPoint_.y() >= height ? 1 : 0);
      control_.dragTo(positionAt(dragPoint_));
    });
  });
}

LogView::~LogView() = default;

void LogView::textAboutToChange() {
  emit textChanging();
  // The text is read by the counts behind until they are stopped.
  stopCountBehind(true);
  if (hook_)
    hook_->textAboutToChange();
  control_.textAboutToChange();
}

LogView::Fate LogView::textChanged(text::TextChange change) {
  const auto shown = qScopeGuard([this, c = change] { emit textShown(c.changed, c.firstLine); });
  // Held, the view keeps its place and its selection, whatever the new text does to them.
  const auto held = qScopeGuard([this, kept = selection(), top = verticalScrollBar()->value()] {
    if (holdView_)
      keepView(kept, top);
  });
  // The file read again: what is held now was read whole, also when it is what was held.
  if (fileLoss_.found())
    viewport()->update();
  if (!change.changed)
    return fate();
  refused_ = false;
  stopCountBehind(true);
  layout_.forgetFrom(change.firstLine);
  caretWaitsForLayout_ = false;
  const Selection before = selection();
  verticalScrollBar()->setValue(0);
  // A hidden view may not have the width it will be shown at yet: it counts the display lines
  // when they are first asked for, and places the caret then.
  const bool hidden = !isVisible();
  unlessFileChanged([&] {
    // The caret goes where the view will stand once scrolled to the end, so that the keys go on
    // from what the user sees and a screen reader reads the newest line.
    control_.textChanged(layout_.endViewStart());
    if (!hidden) {
      ensureLayout();
      if (!showsNothing())
        control_.textChanged(layout_.endViewStart());
    }
  });
  // A text that lost lines (emptied, truncated) may have nothing new to count, yet its range
  // shrank.
  updateScrollRange();
  viewport()->update();
  caretWaitsForLayout_ = hidden;
  if (hook_)
    hook_->textChanged(change.firstLine, before);
  return fate();
}

int LogView::lineCount() {
  unlessFileChanged([&] { ensureLayout(); });
  return layout_.displayLineCount();
}

void LogView::scrollLines(int lines) {
  unlessFileChanged([&] { scrollBy(lines); });
}

void LogView::scrollBy(int lines) {
  ensureLayout();
  const long long last = std::max(layout_.displayLineCount() - 1, 0);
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
  return layout_.displayLineBounds(std::min(position, endOf(text_)));
}

QRect LogView::characterRect(TextPosition position) {
  ensureLayout();
  const int rowHeight = paintStyle_.rowHeight;
  if (showsNothing())
    return QRect(LeftMargin, TopMargin, 1, rowHeight);
  const int top = TopMargin + (layout_.displayLineOf(position) - firstVisibleLine()) * rowHeight;
  const auto [left, right] = layout_.characterSpan(position);
  const int leftPixels = static_cast<int>(toPixels(left));
  return QRect(LeftMargin + leftPixels, top,
               std::max(static_cast<int>(toPixels(right)) - leftPixels, 1), rowHeight);
}

TextPosition LogView::positionAt(QPoint point) {
  ensureLayout();
  if (showsNothing())
    return {};
  const int row = point.y() < TopMargin ? -1 : (point.y() - TopMargin) / paintStyle_.rowHeight;
  return layout_.positionAt(firstVisibleLine() + row, std::int64_t{point.x() - LeftMargin} * 64);
}

void LogView::selectAll() {
  unlessFileChanged([&] { control_.selectAll(); });
}

void LogView::clearSelection() {
  unlessFileChanged([&] { control_.clearSelection(); });
}

void LogView::setSelection(TextPosition anchor, TextPosition cursor) {
  unlessFileChanged([&] { control_.setSelection(anchor, cursor); });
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

bool LogView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Tab and Shift+Tab move the focus, as QWidget has them.
      const bool movesFocus = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                              !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
      if (movesFocus)
        break;
      // The keys the view has no use for scroll as in any scroll area, or go to its parent.
      if (!unlessFileChanged(true, [&] { return keyPressed(*key); }))
        QAbstractScrollArea::keyPressEvent(key);
      return true;
    }
    case QEvent::FontChange: {
      const bool handled = QAbstractScrollArea::event(event);
      unlessFileChanged([&] { takeFont(); });
      return handled;
    }
    default:
      break;
  }
  return QAbstractScrollArea::event(event);
}

bool LogView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint:
      unlessFileChanged([&] { paint(*static_cast<QPaintEvent*>(event)); });
      return true;
    case QEvent::Resize: {
      const bool handled = QAbstractScrollArea::viewportEvent(event);
      unlessFileChanged([&] { viewportResized(); });
      return handled;
    }
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || showsNothing())
        break;  // ignored, as a scroll area does, for its parent to take
      unlessFileChanged([&] { pressed(*mouse); });
      return true;
    }
    case QEvent::MouseMove:
      unlessFileChanged([&] { moved(*static_cast<QMouseEvent*>(event)); });
      return true;
    case QEvent::MouseButtonRelease:
      released(*static_cast<QMouseEvent*>(event));
      return true;
    case QEvent::MouseButtonDblClick:
      unlessFileChanged([&] { doubleClicked(*static_cast<QMouseEvent*>(event)); });
      return true;
    default:
      break;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void LogView::paint(const QPaintEvent& event) {
  ensureLayout();
  paintStyle_.highlight = palette().color(QPalette::Highlight);
  paintStyle_.rowWidth = viewport()->width();
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  if (showsNothing())
    return;
  try {
    if (underlay_)
      underlay_(painter);
    LinePainter(layout_, paintStyle_)
        .paint(painter, firstVisibleLine(), TopMargin, event.rect(), selection(),
               text_.lineCount());
  } catch (...) {
    // Lines painted before one was found gone are lines of the last read, yet the view shows
    // nothing of a text it can't show whole.
    painter.fillRect(event.rect(), palette().brush(viewport()->backgroundRole()));
    throw;
  }
  // The caret: a line of one pixel in the text's colour, as long as the view has the focus.
  if (hasFocus()) {
    const QRect caret = characterRect(selection().cursor());
    painter.fillRect(caret.left(), caret.top(), 1, caret.height(), palette().color(QPalette::Text));
  }
}

void LogView::viewportResized() {
  if (layout_.ready() && textWidth() == layout_.width()) {
    updateScrollRange();
    return;
  }
  // Keep the text line at the top in view while the wrap changes beneath it.
  const std::size_t topLine =
      layout_.displayLineCount() > 0 ? layout_.lineOf(firstVisibleLine()) : 0;
  relayOut();
  if (topLine < text_.lineCount() && !showsNothing())
    verticalScrollBar()->setValue(layout_.firstDisplayLineOf(topLine));
}

void LogView::takeFont() {
  fontChanged_ = true;
  ensureLayout();
  updateScrollRange();
  viewport()->update();
}

void LogView::scrollContentsBy(int, int) {
  viewport()->update();
}

bool LogView::keyPressed(const QKeyEvent& key) {
  ensureLayout();
  return !showsNothing() && control_.keyPress(key);
}

void LogView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void LogView::pressed(const QMouseEvent& event) {
  const QPoint point = event.position().toPoint();
  control_.press(positionAt(point), point, event.modifiers() & Qt::ShiftModifier);
}

void LogView::moved(const QMouseEvent& event) {
  if (!control_.dragging())
    return;
  dragPoint_ = event.position().toPoint();
  const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
  if (outside && !dragScrollTimer_->isActive())
    dragScrollTimer_->start();
  else if (!outside)
    dragScrollTimer_->stop();
  control_.dragTo(positionAt(dragPoint_));
}

void LogView::released(const QMouseEvent& event) {
  if (event.button() == Qt::LeftButton && control_.dragging()) {
    dragScrollTimer_->stop();
    control_.release();
  }
}

void LogView::doubleClicked(const QMouseEvent& event) {
  if (event.button() != Qt::LeftButton || showsNothing())
    return;
  const QPoint point = event.position().toPoint();
  control_.doubleClick(positionAt(point), point);
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
  const std::unique_ptr<QMenu> menu(createContextMenu());
  menu->exec(event->globalPos());
}

void LogView::showAsReloaded() {
  if (holdView_)
    return;
  const Selection before = selection();
  unlessFileChanged([&] {
    ensureLayout();
    if (!showsNothing())
      control_.textChanged(layout_.endViewStart());
  });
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
  if (hook_)
    hook_->selectionChanged(before, tellCaret);
}

void LogView::ensureLayout() {
  if (showsNothing())
    return;
  if (fontChanged_ || !layout_.ready() || textWidth() != layout_.width()) {
    relayOut();
  } else if (layout_.countIncomplete()) {
    countRest();
  }
  if (layout_.provisional())
    count_.settleAroundView();
  // Placed once shown, at the width the view has then. Nobody was told of the caret while the
  // view was hidden; a screen reader reads it when the view takes the focus.
  if (caretWaitsForLayout_ && isVisible() && !layout_.countIncomplete()) {
    caretWaitsForLayout_ = false;
    control_.textChanged(layout_.endViewStart());
    viewport()->update();
  }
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
  const bool withinCapacity = count_.countRest();
  if (count_.countingBehind() && !countLook_->isActive())
    countLook_->start();
  if (!withinCapacity) {
    // Nothing counts or paints it again: not the repaint at the end of a reload, not the resize
    // when the view is shown. The view stays empty until the text changes.
    refused_ = true;
    layout_.forgetFrom(0);
    verticalScrollBar()->setValue(0);
  }
  updateScrollRange();
}

void LogView::countBehindEnded() {
  const bool ended = count_.takeEnded();
  if (!count_.countingBehind())
    countLook_->stop();
  if (ended)
    viewport()->update();
}

void LogView::stopCountBehind(bool keep) {
  count_.stop(keep);
  countLook_->stop();
}

void LogView::showAtTop(int line) {
  verticalScrollBar()->setValue(line);
}

void LogView::updateScrollRange() {
  verticalScrollBar()->setRange(0, std::max(layout_.displayLineCount() - 1, 0));
  verticalScrollBar()->setPageStep(visibleRows());
}

void LogView::updatePaintStyle() {
  paintStyle_ = LinePainter::styleFor(font(), LeftMargin);
}
