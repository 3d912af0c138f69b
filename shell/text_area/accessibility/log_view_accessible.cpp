/*
 * Answers what Qt's accessibility bridge asks about a log view: its text, the pieces around an
 * offset, caret, selection and screen rectangles. A public method runs its work inside answered(),
 * so a changed file or an exception ends in a neutral value; the private helpers may throw and
 * belong inside such a call. Offsets pass through placeAt and offsetOf, which share the
 * OffsetCounter of the view's ScreenReaderText, while the view supplies characters, selection and
 * geometry. The three methods for text at, before and after an offset all build on pieceAt, and
 * textBetween limits how much text they return.
 */
#include "shell/text_area/accessibility/log_view_accessible.h"

#include <algorithm>

#include <QTextBoundaryFinder>

#include "shell/text_area/accessibility/screen_reader_text.h"
#include "shell/text_area/log_view.h"
#include "shell/text_area/words.h"
#include "shell/text_area/wrap/character_classes.h"

// Clients ask in offsets into one long text; the view's offset counter turns them into places
// (line, column) and back, and only the lines a request touches are decoded.

namespace {

// Qt makes the interface from its accessibility bridge, and no exception may pass through its
// frames.
template <typename Result, typename Work>
Result unlessThrown(Result otherwise, Work&& work) noexcept {
  // In a noexcept function an escaping exception would end the program, so everything is caught
  // here and becomes `otherwise`.
  try {
    return work();
  } catch (...) {
    return otherwise;
  }
}

// The class name and isWidgetType() are tested first because the static_cast checks nothing
// itself. nullptr leaves the object to Qt's other factories; an interface that is returned belongs
// to Qt, which deletes it.
QAccessibleInterface* logViewFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("LogView") && object != nullptr && object->isWidgetType())
    return unlessThrown<QAccessibleInterface*>(
        nullptr, [&] { return new LogViewAccessible(static_cast<LogView*>(object)); });
  return nullptr;
}

// Around `column` of `line`: the piece between two boundaries of `type`.
std::pair<int, int> boundariesAround(const QString& line, int column,
                                     QTextBoundaryFinder::BoundaryType type) {
  QTextBoundaryFinder finder(type, line);
  finder.setPosition(column);
  // A column that is itself a boundary starts its piece; stepping back from there would give the
  // piece before. With boundaries at 0, 5 and 9, columns 5 and 7 both give 5 to 9.
  const int start = finder.isAtBoundary() ? column : static_cast<int>(finder.toPreviousBoundary());
  finder.setPosition(column);
  const int end = static_cast<int>(finder.toNextBoundary());
  // The finder gives -1 when no boundary is left, and the piece then runs to the end of the line.
  return {std::max(start, 0), end < 0 ? static_cast<int>(line.size()) : end};
}

}  // namespace

// Two guards nest: the view's own, inside, deals with a changed file, and unlessThrown around it
// takes whatever else comes out. Result is deduced from `otherwise`, so what `work` returns must
// convert to that type.
template <typename Result, typename Work>
Result LogViewAccessible::answered(Result otherwise, Work&& work) const noexcept {
  return unlessThrown(otherwise, [&] { return view()->unlessFileChanged(otherwise, work); });
}

LogViewAccessible::LogViewAccessible(LogView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

std::unique_ptr<ScreenReaderText> makeReadable(LogView& view) {
  LogViewAccessible::install();
  return std::make_unique<ScreenReaderText>(view);
}

void LogViewAccessible::install() {
  // The flag has no lock, so calls must come from one thread, as widget code does.
  static bool installed = false;
  if (!installed) {
    QAccessible::installFactory(logViewFactory);
    installed = true;
  }
}

// The cast matters because the result is a void*: the text interface is the second base class, and
// a plain `this` would not point at that part of the object.
void* LogViewAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface)
    return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::Role LogViewAccessible::role() const {
  return QAccessible::EditableText;
}

QAccessible::State LogViewAccessible::state() const {
  return answered(QAccessible::State(), [&] {
    // Starts from the widget's general flags and sets only those of a text; readOnly tells clients
    // that the EditableText role doesn't mean they can edit.
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.editable = false;
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    return state;
  });
}

// The cast holds because the constructor takes nothing but a LogView.
LogView* LogViewAccessible::view() const {
  return static_cast<LogView*>(widget());
}

// Looked up for each request and not kept, since the reader can end while Qt still holds this
// interface.
OffsetCounter* LogViewAccessible::offsets() const {
  ScreenReaderText* reader = ScreenReaderText::of(*view());
  return reader != nullptr ? &reader->offsets() : nullptr;
}

int LogViewAccessible::offsetOf(TextPosition position) const {
  OffsetCounter* counter = offsets();
  return counter != nullptr ? counter->offsetOf(position) : 0;
}

TextPosition LogViewAccessible::placeAt(int offset) const {
  OffsetCounter* counter = offsets();
  return counter != nullptr ? counter->positionAt(offset) : TextPosition{};
}

int LogViewAccessible::countCharacters() const {
  OffsetCounter* counter = offsets();
  return counter != nullptr ? counter->count() : 0;
}

// Sets no limit itself: textBetween shortens its range beforehand, and pieceAt needs one whole
// text line.
QString LogViewAccessible::textFrom(TextPosition from, TextPosition to) const {
  return view()->textBetween(from, to);
}

void LogViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  answered([&] {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || view()->selection().empty())
      return;
    // The range is in text order, wherever the caret is: a selection made backwards still gives a
    // start before its end.
    const auto [from, to] = view()->selection().range();
    *startOffset = offsetOf(from);
    *endOffset = offsetOf(to);
  });
}

int LogViewAccessible::selectionCount() const {
  return answered(0, [&] { return view()->selection().empty() ? 0 : 1; });
}

void LogViewAccessible::addSelection(int startOffset, int endOffset) {
  // The view has one selection; another one replaces it.
  setSelection(0, startOffset, endOffset);
}

void LogViewAccessible::removeSelection(int selectionIndex) {
  answered([&] {
    if (selectionIndex == 0)
      view()->clearSelection();
  });
}

void LogViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  answered([&] {
    if (selectionIndex != 0)
      return;
    // The caret goes to the selection's end, as in any text.
    view()->setSelection(placeAt(startOffset), placeAt(endOffset));
  });
}

// This is the moving end of the selection, so after selecting backwards it equals the selection's
// start.
int LogViewAccessible::cursorPosition() const {
  return answered(0, [&] { return offsetOf(view()->selection().cursor()); });
}

void LogViewAccessible::setCursorPosition(int position) {
  answered([&] {
    const TextPosition at = placeAt(position);
    view()->setSelection(at, at);
  });
}

QString LogViewAccessible::text(int startOffset, int endOffset) const {
  return answered(QString(), [&] { return textBetween(startOffset, endOffset); });
}

QString LogViewAccessible::textBetween(int startOffset, int endOffset) const {
  const int count = countCharacters();
  // The end is settled first because it is the upper limit for the start. A start past the end
  // gives an empty string, not a swapped range: (20, 5) in a text of 17 characters becomes (5, 5).
  if (endOffset < 0 || endOffset > count)
    endOffset = count;
  startOffset = std::clamp(startOffset, 0, endOffset);
  endOffset = std::min(endOffset, startOffset + MaxTextLength);
  return textFrom(placeAt(startOffset), placeAt(endOffset));
}

std::pair<int, int> LogViewAccessible::pieceAt(int offset,
                                               QAccessible::TextBoundaryType boundary) const {
  const int count = countCharacters();
  offset = std::clamp(offset, 0, count);
  const TextPosition at = placeAt(offset);
  const int lineStart = offset - at.column;
  const QString line = textFrom({at.line, 0}, {at.line + 1, 0});
  const bool lineBreak = line.endsWith(u'\n');
  // The boundaries are searched without the line break; a piece that reaches the end of
  // `characters` takes the break in by ending at line.size() instead.
  const QString characters = lineBreak ? line.chopped(1) : line;
  switch (boundary) {
    case QAccessible::CharBoundary: {
      if (offset == count)
        return {offset, offset};
      // A character can take more than one UTF-16 unit, so its length is asked for, not assumed to
      // be 1.
      return {offset, offset + static_cast<int>(unitsAt(characters, at.column))};
    }
    case QAccessible::WordBoundary: {
      // A word runs to the next one's start (as AT-SPI's WORD_START has it); the last word of a
      // line takes in the line break.
      const auto [start, end] = words::wordAround(characters, at.column);
      const int lineEnd = end == characters.size() ? static_cast<int>(line.size()) : end;
      return {lineStart + start, lineStart + lineEnd};
    }
    case QAccessible::SentenceBoundary: {
      // No sentence is left to find here, so the line break is a piece of its own. In "One.\nTwo",
      // offset 4 gives 4 to 5, and offset 8, the end of the text, gives the empty piece 8 to 8.
      if (at.column >= characters.size())  // on the line break, or at the end
        return {offset, std::min(offset + 1, count)};
      const auto [start, end] =
          boundariesAround(characters, at.column, QTextBoundaryFinder::Sentence);
      // Only this line was searched, so a sentence that goes on in the next line ends at the
      // break.
      return {lineStart + start, lineStart + end};
    }
    case QAccessible::LineBoundary: {
      // A screen line, as Up and Down move by; the last one of a text line takes in its break.
      const auto [begin, end] = view()->displayLineBounds(at);
      const int lineEnd =
          end.column >= characters.size() ? static_cast<int>(line.size()) : end.column;
      return {lineStart + begin.column, lineStart + lineEnd};
    }
    case QAccessible::ParagraphBoundary:
      // A text line runs to the start of the next one: its line break is part of it.
      return {lineStart, lineStart + static_cast<int>(line.size())};
    case QAccessible::NoBoundary:
      break;
  }
  // Without a boundary the piece is the whole text; textBetween still limits the characters handed
  // out.
  return {0, count};
}

QString LogViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  // Both offsets are set to 0 beforehand because answered() can replace only the returned string
  // when pieceAt throws.
  return answered(QString(), [&] {
    std::tie(*startOffset, *endOffset) = pieceAt(offset, boundaryType);
    return textBetween(*startOffset, *endOffset);
  });
}

QString LogViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  return answered(QString(), [&] {
    const int start = pieceAt(offset, boundaryType).first;
    if (start == 0) {
      *startOffset = *endOffset = 0;
      return QString();
    }
    // The character just before this piece lies in the previous one. By lines in
    // "alpha\n\nGrüße\nlast", offset 9 has its piece at 7, and offset 6 then gives 6 to 7, the
    // empty line.
    std::tie(*startOffset, *endOffset) = pieceAt(start - 1, boundaryType);
    return textBetween(*startOffset, *endOffset);
  });
}

QString LogViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  return answered(QString(), [&] {
    const int count = countCharacters();
    const int end = pieceAt(offset, boundaryType).second;
    if (end >= count) {
      *startOffset = *endOffset = count;
      return QString();
    }
    // A piece's end is exclusive, so it is also the first offset of the next piece.
    std::tie(*startOffset, *endOffset) = pieceAt(end, boundaryType);
    return textBetween(*startOffset, *endOffset);
  });
}

int LogViewAccessible::characterCount() const {
  return answered(0, [&] { return countCharacters(); });
}

QRect LogViewAccessible::characterRect(int offset) const {
  return answered(QRect(), [&] {
    const QRect rect = view()->characterRect(placeAt(offset));
    // Clients work in screen coordinates, the view in those of its viewport. Only the corner needs
    // mapping, as the size stays the same.
    return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
  });
}

int LogViewAccessible::offsetAtPoint(const QPoint& point) const {
  return answered(-1, [&] {
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    // A point outside the viewport is on no character, which -1 says; it never reaches positionAt.
    if (!view()->viewport()->rect().contains(local))
      return -1;
    return offsetOf(view()->positionAt(local));
  });
}

void LogViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
  answered([&] {
    Q_UNUSED(endIndex);
    // Brings the line that holds the start to the top when it is out of view.
    const QRect rect = view()->characterRect(placeAt(startIndex));
    if (rect.top() < 0 || rect.bottom() >= view()->viewport()->height())
      view()->scrollLines((rect.top() - LogView::TopMargin) / std::max(rect.height(), 1));
  });
}

QString LogViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  // No wrapper is needed here: characterCount() already goes through answered(). The empty string
  // names no attributes for the whole range.
  Q_UNUSED(offset);
  // One font and colour throughout.
  *startOffset = 0;
  *endOffset = characterCount();
  return {};
}
