/*
 * Turns keys, clicks, drags and text changes into a new selection_, whose cursor end is the caret.
 * Each change copies the old selection first and hands the copy to the view once selection_ has
 * its new value; textChanged() returns it to its caller instead. Arrow, page, Home and End keys
 * and plain presses run through moveCaret(), which also scrolls. Selections made by key or mouse
 * go on to offerSelection(), whose text is read from the LogText late, so textAboutToChange() has
 * to run while the old text still stands.
 */
#include "shell/text_area/text_control.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include "shell/text_area/lazy_text_mime_data.h"
#include "shell/text_area/words.h"

void TextControl::selectAll() {
  const Selection before = selection_;
  selection_.selectAll(text_);
  view_.selectionChanged(before);
  offerSelection();
}

void TextControl::clearSelection() {
  const Selection before = selection_;
  selection_.collapseTo(selection_.cursor());
  view_.selectionChanged(before);
}

// Doesn't offer the selection: doubleClick() calls offerSelection() itself afterwards.
void TextControl::setSelection(TextPosition anchor, TextPosition cursor) {
  const Selection before = selection_;
  const TextPosition end = endOf(text_);
  selection_.select(std::min(anchor, end), std::min(cursor, end));
  goalX_.reset();
  scrollToCaret();
  view_.selectionChanged(before);
}

void TextControl::copy() {
  if (!selection_.empty())
    QApplication::clipboard()->setText(selectedText());
}

bool TextControl::keyPress(const QKeyEvent& event) {
  if (event.matches(QKeySequence::SelectAll)) {
    selectAll();
    return true;
  }
  if (event.matches(QKeySequence::Copy)) {
    copy();
    return true;
  }
  const bool extend = event.modifiers() & Qt::ShiftModifier;
  const bool control = event.modifiers() & Qt::ControlModifier;
  const int page = view_.visibleRows();
  const TextPosition caret = selection_.cursor();
  switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const int step = event.key() == Qt::Key_Up       ? -1
                       : event.key() == Qt::Key_Down   ? 1
                       : event.key() == Qt::Key_PageUp ? -page
                                                       : page;
      // Through lines of any length the caret keeps to the column it started from.
      const std::int64_t x = goalX_.value_or(layout_.xOf(caret));
      // A page turns with the caret.
      if (step == page || step == -page)
        view_.scrollLines(step);
      moveCaret(positionByLines(step, x), extend);
      // moveCaret() has just cleared goalX_; putting x back after it lets the next Up or Down aim
      // at the same place.
      goalX_ = x;
      return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
      const bool toEnd = event.key() == Qt::Key_End;
      if (control) {
        moveCaret(toEnd ? endOf(text_) : TextPosition{}, extend);
      } else if (caret.line < text_.lineCount()) {
        // To the start or end of the caret's display line.
        const auto [begin, end] = layout_.displayLineBounds(caret);
        moveCaret(toEnd ? end : begin, extend);
      }
      return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const bool left = event.key() == Qt::Key_Left;
      if (!extend && !selection_.empty()) {
        // Without Shift, an arrow ends a selection at its side.
        const auto [from, to] = selection_.range();
        // range() is in text order, whichever way the selection was made: with the anchor at
        // column 4 and the cursor at 1, Right still goes to 4.
        moveCaret(left ? from : to, false);
      } else {
        moveCaret(layout_.nextPosition(caret, left ? -1 : 1), extend);
      }
      return true;
    }
    default:
      return false;
  }
}

void TextControl::press(TextPosition position, QPoint point, bool extend) {
  const bool thirdClick =
      tripleClickClock_.isValid() &&
      tripleClickClock_.elapsed() < QApplication::doubleClickInterval() &&
      (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance();
  // The first press after a double click uses the clock up, near or not, so a fourth click is a
  // plain one.
  tripleClickClock_.invalidate();
  if (thirdClick && !extend && position.line < text_.lineCount()) {
    selectLine(position.line);
    return;
  }
  moveCaret(position, extend);
  dragging_ = true;
}

void TextControl::doubleClick(TextPosition position, QPoint point) {
  if (text_.lineCount() == 0)
    return;
  const WrappedLine& line = layout_.layout(position.line);
  // Columns are places between characters: the scan goes right from the place, then left from it.
  // In "ab cd" column 2 finds a space to the right but "ab" to the left, and so selects "ab".
  int begin = std::min(position.column, line.length);
  int end = begin;
  // Display line by display line: a huge line is decoded a window at a time.
  for (int part = line.partOf(end); end < line.length; ++part) {
    const QStringView text = line.partText(part);
    const int partBegin = line.partBegin(part);
    while (end - partBegin < text.size() && words::isWordCharacter(text[end - partBegin]))
      ++end;
    if (end - partBegin < text.size())
      break;
  }
  for (int part = line.partOf(begin); begin > 0; --part) {
    const int partBegin = line.partBegin(part);
    if (begin == partBegin)
      continue;  // the word may go on at the end of the display line before
    const QStringView text = line.partText(part);
    while (begin > partBegin && words::isWordCharacter(text[begin - 1 - partBegin]))
      --begin;
    if (begin > partBegin)
      break;
  }
  // No word on either side: take the character to the right. At the line's end there is none, and
  // the selection stays empty.
  if (begin == end && end < line.length)
    ++end;
  setSelection({position.line, begin}, {position.line, end});
  dragging_ = false;
  tripleClickClock_.start();
  tripleClickPoint_ = point;
  offerSelection();
}

void TextControl::dragTo(TextPosition position) {
  const Selection before = selection_;
  selection_.extendTo(position);
  view_.selectionChanged(before);
}

void TextControl::release() {
  if (!dragging_)
    return;
  dragging_ = false;
  offerSelection();
}

// offeredSelection_ is null when nothing was offered or the clipboard has deleted the offer since.
void TextControl::textAboutToChange() {
  if (!offeredSelection_ || offeredSelection_->produced())
    return;
  const auto [from, to] = offeredRange_;
  const auto startOf = [this](std::size_t line) {
    return line < text_.lineCount() ? text_.lineStart(line) : text_.size();
  };
  // Measured in whole lines, which needs no decoding and is never less than the selection. From
  // {0, 2} to {1, 3} in "alpha\r\nbeta\r\n" that is 7 + 6 = 13 bytes. One word in a line of more
  // than 16 MiB is therefore withdrawn too.
  if (startOf(to.line + 1) - startOf(from.line) <= MaxKeptSelectionBytes) {
    offeredSelection_->produceNow();
  } else if (QApplication::clipboard()->ownsSelection()) {
    // Asked first, or this would clear a selection another program has made since.
    QApplication::clipboard()->clear(QClipboard::Selection);
  }
  // offeredRange_ holds places in the old text, so a later change must not measure it against the
  // new one.
  offeredSelection_ = nullptr;
}

// Touches neither view nor layout, so it can run before the layout is reset for the new text.
Selection TextControl::textChanged(TextPosition caret) {
  const Selection before = selection_;
  selection_.collapseTo(std::min(caret, endOf(text_)));
  goalX_.reset();
  return before;
}

void TextControl::moveCaret(TextPosition position, bool extend) {
  const Selection before = selection_;
  if (extend)
    selection_.extendTo(position);
  else
    selection_.collapseTo(position);
  goalX_.reset();
  scrollToCaret();
  view_.selectionChanged(before);
  // A selection made with Shift and the keys is offered at once; a drag's when the button goes up.
  if (extend && !dragging_)
    offerSelection();
}

void TextControl::scrollToCaret() {
  const int displayLine = layout_.displayLineOf(selection_.cursor());
  const int first = view_.firstVisibleLine();
  const int rows = view_.visibleRows();
  if (displayLine < first)
    view_.scrollLines(displayLine - first);
  else if (displayLine >= first + rows)
    view_.scrollLines(displayLine - (first + rows - 1));
}

// Stops at the first display line and at the one the text ends on. The sum is made in long long,
// so it can't overflow an int.
TextPosition TextControl::positionByLines(int lines, std::int64_t x) {
  if (text_.lineCount() == 0)
    return {};
  const int from = layout_.displayLineOf(selection_.cursor());
  const int last = layout_.displayLineOf(endOf(text_));
  const int to =
      static_cast<int>(std::clamp<long long>(static_cast<long long>(from) + lines, 0, last));
  return layout_.positionAt(to, x);
}

void TextControl::selectLine(std::size_t line) {
  // The line and its break, as an editor selects a paragraph; the last line has none.
  const TextPosition next{line + 1, 0};
  const TextPosition end = endOf(text_);
  const Selection before = selection_;
  // When the text goes on after the line, or ends right after its break, {line + 1, 0} is within
  // the text and the break is included.
  selection_.select({line, 0}, next <= end ? next : TextPosition{line, layout_.lineLength(line)});
  dragging_ = false;
  view_.selectionChanged(before);
  offerSelection();
}

// An empty selection leaves an earlier offer standing. The range is captured by value, so moving
// the caret later doesn't change what the offer gives.
void TextControl::offerSelection() {
  QClipboard* clipboard = QApplication::clipboard();
  if (selection_.empty() || !clipboard->supportsSelection())
    return;
  // A pair, not structured bindings: clang before 16 can't capture those.
  const std::pair<TextPosition, TextPosition> range = selection_.range();
  auto* data =
      new LazyTextMimeData([alive = std::weak_ptr<const bool>(alive_), text = &text_, range] {
        if (alive.expired())
          return QString();
        try {
          return textBetween(*text, range.first, range.second);
        } catch (const text::FileChanged&) {
          return QString();  // its bytes are gone from the file: nothing rather than others
        }
      });
  // The clipboard owns data from here on and deletes it when another offer replaces it; the
  // QPointer then turns null by itself.
  clipboard->setMimeData(data, QClipboard::Selection);
  offeredSelection_ = data;
  offeredRange_ = range;
}
