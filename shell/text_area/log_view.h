#pragma once

#include <climits>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include <QAbstractScrollArea>

#include "shell/text_area/change_teller.h"
#include "shell/text_area/character_offsets.h"
#include "shell/text_area/count_behind.h"
#include "shell/text_area/file_loss.h"
#include "shell/text_area/line_painter.h"
#include "shell/text_area/log_layout.h"
#include "shell/text_area/text_control.h"
#include "text/log_text.h"

class QMenu;
class QPainter;
class QTimer;
class TextEvents;

/// A read-only view of a large text that it is given and does not own: lines wrap at the view's
/// width, the view scrolls in display lines and can bring the last line to its top; the user can
/// scroll, select and copy. It wires Qt's events and scroll bars to the parts that do the work:
/// the layout (LogLayout) counts display lines, the painter (LinePainter) draws those in view,
/// the control (TextControl) owns caret, keys, mouse and clipboard, and CharacterOffsets names
/// places for screen readers, which it tells of changes through the TextEvents it is given.
class LogView : public QAbstractScrollArea, private TextControl::View {
  Q_OBJECT

 public:
  /// Space between the view's edges and the text, in pixels.
  static constexpr int LeftMargin = 2;
  static constexpr int RightMargin = 2;
  static constexpr int TopMargin = 2;

  /// A text of more than `maxDisplayLines` display lines is refused.
  explicit LogView(const text::LogText& text, QWidget* parent = nullptr,
                   int maxDisplayLines = INT_MAX);
  ~LogView() override;

  /// Where changes, caret moves and selections are told from now on; nullptr for nowhere. The
  /// sink must outlive the view or be taken back first.
  void setTextEvents(TextEvents* events) { events_ = events; }

  /// The text is about to change (call it before, then textChanged after).
  void textAboutToChange();
  /// Shows what `change` changed of the text from the top, without a selection and with the
  /// caret at the start of the last display line, where the view stands once it is scrolled to
  /// its end; listeners hear of a change as at most TextEvents::MaxChangeLength characters. A
  /// hidden view counts display lines when they are first asked for.
  void textChanged(text::TextChange change);
  /// Whether the text was refused since the last call: it had more display lines than can be
  /// numbered. A refused text is neither counted again nor painted until the text changes; the
  /// view's owner drops it (dropRefusedText).
  bool takeRefusal() { return std::exchange(refusal_, false); }
  int maxDisplayLines() const { return layout_.maxDisplayLines(); }
  /// Display lines are counted on a thread of their own when this many bytes of lines or more are
  /// left to count, the view meanwhile numbering them for now: the last lines can stand at the
  /// top at once, and nothing the user does waits for the count.
  static constexpr std::uint64_t CountBehindFrom = std::uint64_t{16} << 20;
  /// Counts behind from `bytes` on, on threads started with `start` (for tests).
  void countBehindFrom(std::uint64_t bytes,
                       spread_count::StartThread start = spread_count::startThread) {
    countBehindFrom_ = bytes;
    startCount_ = std::move(start);
  }
  /// Whether display lines are being counted on a thread of their own now.
  bool countingBehind() const { return countBehind_ != nullptr; }

  /// Display lines after word wrap at the current width; an empty line after a final line
  /// break does not count, so "" gives 0 and "a\r\n" gives 1.
  int lineCount();
  /// Scrolls `lines` display lines down (up when negative), between the first line and the
  /// last one standing at the top.
  void scrollLines(int lines) override;
  /// The display line at the top of the view, from 0.
  int firstVisibleLine() const override;

  const Selection& selection() const { return control_.selection(); }
  /// The selected characters, lines joined with "\n"; empty without a selection.
  QString selectedText() const { return control_.selectedText(); }
  void selectAll() { control_.selectAll(); }
  void clearSelection() { control_.clearSelection(); }
  /// After a reload that brought the text shown: from the top, nothing selected, and the caret
  /// where a changed text puts it, at the start of the last display line. A screen reader hears
  /// of a selection dropped, not of the caret: nothing it could read changed.
  void showAsReloaded();
  void copy();
  /// Selects from `anchor` to `cursor`, the caret, and scrolls the caret into view.
  void setSelection(TextPosition anchor, TextPosition cursor) {
    control_.setSelection(anchor, cursor);
  }

  /// The text's places as screen readers name them.
  CharacterOffsets& offsets() { return offsets_; }
  /// The characters between two places, as copy gives them.
  QString textBetween(TextPosition from, TextPosition to) const;
  /// Where the display line that holds `position` begins and ends (the start of the next one).
  std::pair<TextPosition, TextPosition> displayLineBounds(TextPosition position);
  /// The box of the character after `position` (its left edge is where the caret stands), in
  /// viewport coordinates, also when it is out of view.
  QRect characterRect(TextPosition position);
  /// The place nearest to `point`, in viewport coordinates.
  TextPosition positionAt(QPoint point);

  /// The menu the right mouse button opens: "Kopieren" (with a selection) and "Alles markieren".
  /// The caller owns it.
  QMenu* createContextMenu();

  /// Runs `work` (and gives what it gives, else `otherwise`) so that a fetch that finds the file
  /// changed makes the view lose it (see fileChanged).
  template <typename... Arguments>
  auto unlessFileChanged(Arguments&&... arguments) {
    return fileLoss_.unlessFileChanged(std::forward<Arguments>(arguments)...);
  }
  /// Whether the view lost the file since the text last changed.
  bool lostFile() const { return fileLoss_.lost(); }

  /// Paints under the text, after the background, at every paint (find in the log marks its
  /// matches on screen so); none for nothing. A fetch in it that finds the file changed makes the
  /// view lose the file, as one of the paint's own does.
  void setUnderlay(std::function<void(QPainter&)> underlay) { underlay_ = std::move(underlay); }

  /// While held (find in the log holds it while its field is open), a new text, or the same read
  /// again, leaves the view where it stands and the selection as it is, as far as the text goes.
  void holdView(bool hold) { holdView_ = hold; }
  bool viewHeld() const { return holdView_; }

 signals:
  /// A line of a text whose bytes stay in the file could not be read as it was: the file changed
  /// since. The view shows nothing of the text and answers as if it were empty until the text
  /// changes; whoever gives it texts should read the file again now. Told once per text.
  void fileChanged();
  /// The file is there but its lines can't be read now (too many open files, rights taken
  /// away), for `reason`, the error's message: the view shows nothing, as when the file changed,
  /// but the file needn't be read again at once. Told once per text.
  void fileUnreadable(const QByteArray& reason);
  /// The text is about to change: whoever reads it on another thread stops now.
  void textChanging();
  /// The text changed (`changed`) or was read again the same, and is shown: see textChanged.
  void textShown(bool changed);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  int visibleRows() const override;
  /// The width lines wrap at: the viewport's, less the margins.
  int textWidth() const;
  /// Repaints and, while shown, tells listeners what changed since the selection was `before`.
  void selectionChanged(const Selection& before) override;
  /// As selectionChanged, telling a screen reader of the caret only when `tellCaret`.
  void tellSelectionChange(const Selection& before, bool tellCaret);

  /// Lays out again when the width or the font changed since the last layout, else counts what
  /// is left to count; then puts the caret where a new text wants it, if it still waits.
  void ensureLayout();
  void relayOut();
  /// Counts the display lines not counted yet: here, or behind the view when they are many.
  void countRest();
  /// Starts counting the display lines not counted yet on a thread of its own; false when there
  /// is no thread to be had.
  bool startCountBehind(std::uint64_t bytes);
  /// When the count behind has ended: its numbers take the place of those for now, the view
  /// keeping the display line at its top.
  void countBehindEnded();
  /// Stops the count behind, keeping what it counted when `keep` (the lines it counted still wrap
  /// as they did).
  void stopCountBehind(bool keep);
  /// Counts the lines in and around the view that are numbered for now, the view keeping the
  /// display line at its top.
  void settleAroundView();
  /// After counting: a text that came out too big is refused.
  void counted(bool withinCapacity);
  void updateScrollRange();
  /// The painter's fonts and metrics, after the font changed.
  void updatePaintStyle();

  /// Brings back the selection `kept` and the display line `top` at the top, for a held view.
  void keepView(const Selection& kept, int top);
  /// Nothing of the text is shown: it was refused, or the file lost its bytes.
  bool showsNothing() const { return refused_ || fileLoss_.lost(); }

  const text::LogText& text_;
  LogLayout layout_;
  TextControl control_;
  CharacterOffsets offsets_;
  LinePainter::Style paintStyle_;
  TextEvents* events_ = nullptr;
  ChangeTeller changeTeller_;
  /// A new text's caret waits for its display lines to be counted (a hidden view counts late).
  bool caretWaitsForLayout_ = false;
  bool fontChanged_ = true;
  bool holdView_ = false;
  std::function<void(QPainter&)> underlay_;
  /// The text has more display lines than can be numbered; the owner is yet to hear
  /// (refusal_) or has heard.
  bool refused_ = false;
  bool refusal_ = false;
  /// Whether the file no longer holds bytes of the text: shown empty until the text changes.
  FileLoss fileLoss_;
  std::uint64_t countBehindFrom_ = CountBehindFrom;
  spread_count::StartThread startCount_ = spread_count::startThread;
  /// The count under way behind the view.
  std::unique_ptr<CountBehind> countBehind_;
  QPoint dragPoint_;
  QTimer* const dragScrollTimer_;
  /// Looks whether the count behind has ended while one runs.
  QTimer* const countLook_;
};
