#pragma once

#include <QAccessibleWidget>

class LogView;

/// The log view as accessibility clients see it: a read-only, multi-line text whose characters are
/// the text as copy gives it (lines joined with "\n"), with the view's caret and selection. It is
/// virtual like the view: offsets come from the view's character index, and only the characters
/// asked for are decoded. A line, to it, is a text line of the file: word wrap changes with the
/// width, a log is read by its lines.
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  /// Asks for no more characters than this at once (AT-SPI's "the whole text" included), nor sends
  /// more in an event: a log of GB goes neither into one string nor over the bus.
  static constexpr int MaxTextLength = 1 << 22;

  explicit LogViewAccessible(LogView* view);

  /// Makes LogView widgets give this interface; once per program, later calls do nothing.
  static void install();
  /// Tells clients that the text from `position` on, `removed` characters, was replaced by what
  /// `view` holds from there now.
  static void textReplaced(LogView* view, int position, int removed);
  static void caretMoved(LogView* view);
  static void selectionChanged(LogView* view);
  /// Whether anyone listens to these: an accessibility client, or a sink.
  static bool listened();
  using EventSink = void (*)(QAccessibleEvent* event);
  /// Hands the events above to `sink` instead of Qt, which tells clients only while its platform
  /// bridge is active; nullptr hands them to Qt again.
  static void setEventSink(EventSink sink);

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
  static void send(QAccessibleEvent& event);
  LogView* view() const;
  /// The piece of text of kind `boundary` around `offset`: its start and end.
  std::pair<int, int> pieceAt(int offset, QAccessible::TextBoundaryType boundary) const;
};
