#pragma once

#include <climits>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include <QAbstractScrollArea>

#include "shell/text_area/file_loss.h"
#include "shell/text_area/line_painter.h"
#include "shell/text_area/log_layout.h"
#include "shell/text_area/selection.h"
#include "shell/text_area/text_control.h"
#include "shell/text_area/view_count.h"
#include "text/log_text.h"

class QMenu;
class QPainter;
class QTimer;

/// A read-only view of a large text that it is given and does not own: lines wrap at the view's
/// width, the view scrolls in display lines and can bring the last line to its top; the user can
/// scroll, select and copy. It wires Qt's events and scroll bars to the parts that do the work:
/// the layout (LogLayout) counts display lines, the painter (LinePainter) draws those in view,
/// the control (TextControl) owns caret, keys, mouse and clipboard. Whoever tells others of its
/// changes (a screen reader's side) hears of them through its change hook.
class LogView : public QAbstractScrollArea, private TextControl::View, private ViewCount::View {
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

  /// Hears of the view's changes for others: the view calls it before and after each change of
  /// its text, and after each move of its caret or selection.
  class ChangeHook {
   public:
    virtual ~ChangeHook() = default;
    /// The text is about to change.
    virtual void textAboutToChange() = 0;
    /// The text changed from line `firstLine` on, and the view shows it: nothing selected and the
    /// caret placed anew, where they were `before`.
    virtual void textChanged(std::size_t firstLine, const Selection& before) = 0;
    /// The caret or the selection is no longer `before`; the caret is worth telling only when
    /// `tellCaret` (a reload puts it back where a change would, and nothing a reader could read
    /// changed).
    virtual void selectionChanged(const Selection& before, bool tellCaret) = 0;
  };
  /// The hook told from now on; nullptr for none. It must outlive the view or be taken back
  /// first.
  void setChangeHook(ChangeHook* hook) { hook_ = hook; }
  ChangeHook* changeHook() const { return hook_; }

  /// The text shown.
  const text::LogText& text() const { return text_; }

  /// What became of a changed text: shown, or refused because it has more display lines than
  /// can be numbered.
  enum class Fate { Shown, Refused };
  /// The text is about to change (call it before, then textChanged after).
  void textAboutToChange();
  /// Shows what `change` changed of the text from the top, without a selection and with the
  /// caret at the start of the last display line, where the view stands once it is scrolled to
  /// its end; then the change hook hears of it. A hidden view counts display lines when they are
  /// first asked for, and finds a text too big only then (see refused).
  [[nodiscard]] Fate textChanged(text::TextChange change);
  /// Whether the view refuses the text it has: it has more display lines than can be numbered.
  /// A refused text is neither counted again nor painted until the text changes; the view's
  /// owner drops it (dropRefusedText). A text is found too big where it is counted: when it
  /// changes, or later, at the first count that a paint, a resize or lineCount sets off.
  bool refused() const { return refused_; }
  int maxDisplayLines() const { return layout_.maxDisplayLines(); }
  /// Display lines are counted on a thread of their own when this many bytes of lines or more are
  /// left to count, the view meanwhile numbering them for now: the last lines can stand at the
  /// top at once, and nothing the user does waits for the count.
  static constexpr std::uint64_t CountBehindFrom = ViewCount::BehindFrom;
  /// Counts behind from `bytes` on, on threads started with `start` (for tests).
  void countBehindFrom(std::uint64_t bytes,
                       spread_count::StartThread start = spread_count::startThread) {
    count_.countBehindFrom(bytes, std::move(start));
  }
  /// Whether display lines are being counted on a thread of their own now.
  bool countingBehind() const { return count_.countingBehind(); }

  // What the view's owner calls; each finds for itself when the file no longer holds what it
  // fetches (see unlessFileChanged), as what Qt's events and the timers set off does.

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
  void selectAll();
  void clearSelection();
  /// After a reload that brought the text shown: from the top, nothing selected, and the caret
  /// where a changed text puts it, at the start of the last display line. A screen reader hears
  /// of a selection dropped, not of the caret: nothing it could read changed.
  void showAsReloaded();
  void copy();
  /// Selects from `anchor` to `cursor`, the caret, and scrolls the caret into view.
  void setSelection(TextPosition anchor, TextPosition cursor);

  // What a screen reader asks for. These fetch lines and throw what a fetch throws
  // (text::FileChanged and the rest): whoever calls them does so inside unlessFileChanged.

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
  /// changed makes the view lose it (see fileChanged). Each way into the view goes through it
  /// where it comes in: Qt's events, the timers, the owner's calls, a screen reader's questions;
  /// the parts inside simply throw.
  template <typename... Arguments>
  auto unlessFileChanged(Arguments&&... arguments) {
    return fileLoss_.unlessFileChanged(std::forward<Arguments>(arguments)...);
  }
  /// Whether the view lost the file since the text last changed.
  bool lostFile() const { return fileLoss_.lost(); }
  /// Nothing of the text is shown: it was refused, or the file lost its bytes.
  bool showsNothing() const { return refused_ || fileLoss_.lost(); }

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
  /// The text changed (`changed`, from `firstLine` on) or was read the same, and is shown.
  void textShown(bool changed, std::size_t firstLine);

 protected:
  /// The events the view handles that may fetch lines go to its own handlers below, each inside
  /// the guard (unlessFileChanged), and everything else to the scroll area. No exception may
  /// pass through Qt's frames, so Qt's handlers are never called inside the guard.
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  // These fetch nothing.
  void scrollContentsBy(int dx, int dy) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // The view's handlers of Qt's events; they throw what a fetch throws.
  void paint(const QPaintEvent& event);
  void viewportResized();
  void takeFont();
  /// Returns false for keys the view has no use for.
  bool keyPressed(const QKeyEvent& key);
  void pressed(const QMouseEvent& event);
  void moved(const QMouseEvent& event);
  void released(const QMouseEvent& event);
  void doubleClicked(const QMouseEvent& event);

  /// What scrollLines does, for callers already inside the guard.
  void scrollBy(int lines);
  Fate fate() const { return refused_ ? Fate::Refused : Fate::Shown; }
  int visibleRows() const override;
  /// The width lines wrap at: the viewport's, less the margins.
  int textWidth() const;
  /// Repaints and tells the change hook what changed since the selection was `before`.
  void selectionChanged(const Selection& before) override;
  /// As selectionChanged, telling the hook the caret is worth telling only when `tellCaret`.
  void tellSelectionChange(const Selection& before, bool tellCaret);

  /// Lays out again when the width or the font changed since the last layout, else counts what
  /// is left to count; then puts the caret where a new text wants it, if it still waits.
  void ensureLayout();
  void relayOut();
  /// Counts the display lines not counted yet: here, or behind the view when they are many. A
  /// text that comes out too big is refused.
  void countRest();
  /// When the count behind has ended: its numbers take the place of those for now.
  void countBehindEnded();
  /// Stops the count behind, keeping what it counted when `keep`.
  void stopCountBehind(bool keep);
  void showAtTop(int line) override;
  void displayLinesChanged() override { updateScrollRange(); }
  void updateScrollRange();
  /// The painter's fonts and metrics, after the font changed.
  void updatePaintStyle();

  /// Brings back the selection `kept` and the display line `top` at the top, for a held view.
  void keepView(const Selection& kept, int top);

  const text::LogText& text_;
  LogLayout layout_;
  TextControl control_;
  LinePainter::Style paintStyle_;
  ChangeHook* hook_ = nullptr;
  /// A new text's caret waits for its display lines to be counted (a hidden view counts late).
  bool caretWaitsForLayout_ = false;
  bool fontChanged_ = true;
  bool holdView_ = false;
  std::function<void(QPainter&)> underlay_;
  /// The text has more display lines than can be numbered.
  bool refused_ = false;
  /// Whether the file no longer holds bytes of the text: shown empty until the text changes.
  FileLoss fileLoss_;
  ViewCount count_;
  QPoint dragPoint_;
  QTimer* const dragScrollTimer_;
  /// Looks whether the count behind has ended while one runs.
  QTimer* const countLook_;
};
