#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "shell/text_area/log_layout.h"
#include "shell/text_area/selection.h"
#include "text/log_text.h"

class LazyTextMimeData;
class QKeyEvent;

/// The caret, the selection and what keys, the mouse, copy and the X11 PRIMARY selection do to
/// them, over a text and its layout: a read-only text control without a widget. The view it
/// serves turns points into places, and is told when the selection changed.
class TextControl {
 public:
  /// What the control needs of the view that shows the text.
  class View {
   public:
    virtual ~View() = default;
    /// The display line at the top, and how many fit in the view (at least one).
    virtual int firstVisibleLine() const = 0;
    virtual int visibleRows() const = 0;
    /// Scrolls `lines` display lines down (up when negative), within the text.
    virtual void scrollLines(int lines) = 0;
    /// The selection or the caret is no longer `before`.
    virtual void selectionChanged(const Selection& before) = 0;
  };

  /// Most a selection may hold, in bytes of the text, to stay offered as the X11 PRIMARY
  /// selection after the text changed.
  static constexpr std::uint64_t MaxKeptSelectionBytes = std::uint64_t{16} << 20;

  TextControl(const text::LogText& text, LogLayout& layout, View& view)
      : text_(text), layout_(layout), view_(view) {}

  const Selection& selection() const { return selection_; }
  /// The selected characters, as textBetween gives them; empty without a selection.
  QString selectedText() const { return selection_.selectedText(text_); }
  void selectAll();
  void clearSelection();
  /// Selects from `anchor` to `cursor`, the caret (both kept within the text), and scrolls the
  /// caret into view.
  void setSelection(TextPosition anchor, TextPosition cursor);
  /// Puts the selected text on the clipboard; leaves it alone without a selection.
  void copy();

  /// Carries out what a key does here: caret moves (Shift extends the selection), select all,
  /// copy. Returns false for keys it has no use for.
  bool keyPress(const QKeyEvent& event);
  /// The left button went down at `position` (the place nearest to `point`).
  void press(TextPosition position, QPoint point, bool extend);
  /// A double click: selects the word at `position`, or the single character when it isn't part
  /// of one.
  void doubleClick(TextPosition position, QPoint point);
  /// While the button is down after a press: the selection follows to `position`.
  bool dragging() const { return dragging_; }
  void dragTo(TextPosition position);
  /// The left button went up.
  void release();

  /// Before the text changes: a selection offered and not yet taken is made now if it is small,
  /// else withdrawn, since what it was made of is about to go.
  void textAboutToChange();
  /// After the text changed: nothing selected, the caret at `caret`. Returns the selection
  /// before, for the view to tell.
  Selection textChanged(TextPosition caret);

 private:
  /// Moves the caret to `position`, extending the selection or dropping it.
  void moveCaret(TextPosition position, bool extend);
  void scrollToCaret();
  /// The place `lines` display lines below the caret (above when negative), nearest to pen
  /// position `x`.
  TextPosition positionByLines(int lines, std::int64_t x);
  /// Selects text line `line` with its line break, as a triple click does.
  void selectLine(std::size_t line);
  /// Offers the selection as the X11 PRIMARY selection, where the platform has one; the text is
  /// made only when another program asks for it.
  void offerSelection();

  const text::LogText& text_;
  LogLayout& layout_;
  View& view_;
  Selection selection_;
  /// Where Up and Down keep the caret across lines shorter than the line it came from.
  std::optional<std::int64_t> goalX_;
  bool dragging_ = false;
  /// Started by a double click: a press soon after, near it, is the third click.
  QElapsedTimer tripleClickClock_;
  QPoint tripleClickPoint_;
  QPointer<LazyTextMimeData> offeredSelection_;
  std::pair<TextPosition, TextPosition> offeredRange_;
  /// An offer taken after the control has gone gives nothing: its text may be gone too.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
