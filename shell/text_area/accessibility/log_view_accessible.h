#pragma once

#include <memory>

#include <QAccessibleWidget>

#include "shell/text_area/accessibility/text_events.h"
#include "shell/text_area/selection.h"

class LogView;
class OffsetCounter;
class ScreenReaderText;

/// Makes `view` readable by screen readers for as long as what it gives lives: its text as they
/// meet it, and the accessible interface of log views installed.
std::unique_ptr<ScreenReaderText> makeReadable(LogView& view);

/// The log view as accessibility clients see it: a read-only, multi-line text whose characters are
/// the text as copy gives it (lines joined with "\n"), with the view's caret and selection. It is
/// virtual like the view: offsets come from the view's ScreenReaderText (none: an empty text),
/// and only the characters asked for are decoded. A line, to it, is a screen line, as the keys move
/// by; a paragraph is a text line of the file. A word takes in the separators after it.
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  /// Asks for no more characters than this at once (AT-SPI's "the whole text" included), nor sends
  /// more in an event: a log of GB goes neither into one string nor over the bus.
  static constexpr int MaxTextLength = TextEvents::MaxTextLength;

  explicit LogViewAccessible(LogView* view);

  /// Makes LogView widgets give this interface; once per program, later calls do nothing.
  static void install();

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::Role role() const override;
  QAccessible::State state() const override;

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  using QAccessibleWidget::text;  // the name, beside the text by range
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

 private:
  LogView* view() const;
  /// The offsets the view's ScreenReaderText keeps; nullptr without one.
  OffsetCounter* offsets() const;
  /// Every answer comes through here: what `work` gives, else `otherwise`, as for an empty text,
  /// when it finds the file changed (the view loses it then) or throws anything else. Qt calls
  /// the interface from its accessibility bridge, answering a client over D-Bus, and no
  /// exception may pass through its frames.
  template <typename Result, typename Work>
  Result answered(Result otherwise, Work&& work) const noexcept;
  template <typename Work>
  void answered(Work&& work) const noexcept {
    answered(0, [&] {
      work();
      return 0;
    });
  }
  // The parts of the answers: they throw what a fetch throws.
  int offsetOf(TextPosition position) const;
  TextPosition placeAt(int offset) const;
  int countCharacters() const;
  QString textFrom(TextPosition from, TextPosition to) const;
  /// The characters from `startOffset` to `endOffset` (-1: the end), at most MaxTextLength.
  QString textBetween(int startOffset, int endOffset) const;
  /// The piece of text of kind `boundary` around `offset`: its start and end.
  std::pair<int, int> pieceAt(int offset, QAccessible::TextBoundaryType boundary) const;
};
