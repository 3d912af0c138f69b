#pragma once

#include <climits>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPointer>

#include "platform/file_system.h"
#include "shell/character_index.h"
#include "shell/selection.h"
#include "shell/wrap_cache.h"
#include "text/log_text.h"

class LazyTextMimeData;
class QMenu;
class QTimer;

/// A read-only view of a large text: lines wrap at the view's width, the view scrolls in display
/// lines and can bring the last line to its top; the user can scroll, select and copy. It keeps
/// its text as a text::LogText, decodes (decodeLogBytes) and lays out only what it shows, and
/// counts display lines again only for the lines a new text changed. Like a read-only text control
/// it has a caret (the selection's cursor), which keys and clicks move, and it is a text object to
/// accessibility clients (LogViewAccessible).
class LogView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  /// Space between the view's edges and the text, in pixels.
  static constexpr int LeftMargin = 2;
  static constexpr int RightMargin = 2;
  static constexpr int TopMargin = 2;

  /// Message of the error raised when a text has more display lines than the view can number.
  static constexpr const char* CapacityExceededMessage = "Text überschreitet Memo-Kapazität";

  /// A text of more than `maxDisplayLines` display lines is refused.
  explicit LogView(QWidget* parent = nullptr, int maxDisplayLines = INT_MAX);
  ~LogView() override;

  /// Shows `text` as it stands (lines ending at CR LF, lone CR or lone LF) from the top without a
  /// selection. An equal text changes nothing, not even the view or the selection. A hidden view
  /// counts display lines (and sets its scroll range) only when asked for them: give it its width
  /// before that.
  text::TextChange setText(std::string_view text);
  /// Shows the lines of `file`, read whole, as setText does; only lines that changed are counted
  /// again. Throws Exception(CapacityExceededMessage) when there are more than the view can number,
  /// and what text::LogText::readLines throws.
  ///
  /// A refused text is dropped at once (the view is left empty), wherever it is found: counting
  /// for a paint or a resize, which can't throw, leaves the refusal for takeRefusal.
  text::TextChange readLines(platform::OpenFile& file, std::uint64_t availableMemory);
  const text::LogText& text() const { return text_; }
  /// Whether a text was refused since the last call, and not yet reported by a throw.
  bool takeRefusal() { return std::exchange(refused_, false); }

  /// Display lines after word wrap at the current width; an empty line after a final line break
  /// does not count, so "" gives 0 and "a\r\n" gives 1.
  int lineCount();
  /// Scrolls `lines` display lines down (up when negative), between the first line and the last
  /// one standing at the top.
  void scrollLines(int lines);
  /// The display line at the top of the view, from 0.
  int firstVisibleLine() const;

  /// The selected characters, lines joined with "\n" (and ended with it when the selection takes
  /// in a final line break); empty without a selection.
  QString selectedText() const;
  void selectAll();
  void clearSelection();
  /// Puts the selected text on the clipboard; leaves it alone without a selection.
  void copy();
  const Selection& selection() const { return selection_; }
  /// Selects from `anchor` to `cursor`, the caret, and scrolls the caret into view.
  void setSelection(TextPosition anchor, TextPosition cursor);

  /// The text as copy gives it, counted in UTF-16 characters: lines joined with "\n", a final line
  /// break included. Offsets go up to CharacterIndex::MaxOffset; the text beyond can't be named.
  int characterCount();
  int offsetOf(TextPosition position);
  TextPosition positionAtOffset(int offset);
  /// The characters between two places, as copy gives them.
  QString textBetween(TextPosition from, TextPosition to) const;
  /// The box of the character after `position` (its left edge is where the caret stands), in
  /// viewport coordinates, also when it is out of view.
  QRect characterRect(TextPosition position);
  /// The place nearest to `point`, in viewport coordinates.
  TextPosition positionAt(QPoint point);

  /// Most a selection may hold, in bytes of the text, to stay offered as the X11 PRIMARY selection
  /// after the text changed.
  static constexpr std::uint64_t MaxKeptSelectionBytes = std::uint64_t{16} << 20;
  /// The menu the right mouse button opens: "Kopieren" (with a selection) and "Alles markieren".
  /// The caller owns it.
  QMenu* createContextMenu();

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
  /// Shows what `change` changed of the text from the top, without a selection.
  void showChange(text::TextChange change);
  /// Lays out again when the width or the font changed since the last layout.
  void ensureLayout();
  void relayOut();
  /// Counts the display lines not counted yet; throws when there are too many to number.
  void countRest();
  void updateScrollRange();
  /// Display lines that fit in the view, at least one.
  int visibleRows() const;
  QFont textFont() const;

  /// What of display line `part` of `line` is selected: columns [begin, end) (none when begin is
  /// not before end), and whether the line's break, shown after its last display line, is.
  struct SelectedSpan {
    int begin = 0;
    int end = 0;
    bool lineBreak = false;
  };
  SelectedSpan selectedIn(const LineLayout& layout, std::size_t line, int part) const;
  void paintPart(QPainter& painter, const LineLayout& layout, std::size_t line, int part, int top);
  /// Counts the characters of the lines not counted yet, up to CharacterIndex::MaxOffset.
  const CharacterIndex& characterIndex();
  void paintShapedPart(QPainter& painter, const LineLayout& layout, std::size_t line, int part,
                       int top);
  /// The characters of `line`; empty for the place after a final line break.
  QString lineText(std::size_t line);
  /// One character before (`direction` -1) or after (1) `from`, across line breaks.
  TextPosition nextPosition(TextPosition from, int direction);
  int displayLineOf(TextPosition position);
  /// Moves the caret to `position`, extending the selection or dropping it.
  void moveCaret(TextPosition position, bool extend);
  void scrollToCaret();
  /// The caret's pen position on its display line (1/64 px).
  std::int64_t caretX();
  /// The place `lines` display lines below the caret (above when negative), nearest to pen
  /// position `x`.
  TextPosition positionByLines(int lines, std::int64_t x);
  /// Repaints and tells accessibility clients what changed since the selection was `before`.
  void selectionChanged(const Selection& before);
  void dragTo(QPoint point);
  /// Selects text line `line` with its line break, as a triple click does.
  void selectLine(std::size_t line);
  /// Offers the selection as the X11 PRIMARY selection, where the platform has one; the text is
  /// made only when another program asks for it.
  void offerSelection();
  /// Before the text changes: a selection offered and not yet taken is made now if it is small,
  /// else withdrawn, since what it was made of is about to go.
  void settleOfferedSelection();

  text::LogText text_;
  WrapCache wrap_;
  /// Width and font the wrap cache was made for; -1 until the first layout.
  int layoutWidth_ = -1;
  const int maxDisplayLines_;
  bool refused_ = false;
  bool fontChanged_ = true;
  int lineHeight_ = 1;
  int ascent_ = 0;

  Selection selection_;
  /// Where Up and Down keep the caret across lines shorter than the line it came from.
  std::optional<std::int64_t> goalX_;
  /// Counted on first use, by accessibility clients, and kept from then on.
  CharacterIndex characters_;
  /// characterCount() as last asked for; forgotten at a change.
  std::optional<int> countedCharacters_;
  bool dragging_ = false;
  QPoint dragPoint_;
  QTimer* const dragScrollTimer_;
  /// Started by a double click: a press soon after, near it, is the third click.
  QElapsedTimer tripleClickClock_;
  QPoint tripleClickPoint_;
  QPointer<LazyTextMimeData> offeredSelection_;
  std::pair<TextPosition, TextPosition> offeredRange_;
};
