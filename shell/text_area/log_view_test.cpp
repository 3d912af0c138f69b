/*
 * Checks the log view from outside: a test gives a shown view its text, by setText or from an
 * in-memory file, drives it with keys, mouse, wheel or direct calls, and compares line counts,
 * scroll position, selection, clipboard and pixels with values worked out beforehand. The fixture
 * sizes the viewport to a known number of columns and rows of a monospaced font, so that wraps can
 * be counted by hand and a column and row turned into a mouse point. Its expectations hold for ten
 * columns unless a test calls setColumns or changes the font. The last test does without the
 * fixture and measures a proportional font itself.
 */
#include "shell/text_area/testing/standalone_log_view.h"

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "platform/testing/string_file.h"
#include "shell/text_area/wrap/control_boxes.h"

// Readable strings in failure messages.
static void PrintTo(const QString& text, std::ostream* out) {
  *out << testing::PrintToString(text.toStdString());
}

namespace {

// The background as the pixel checks take it: a pixel of any other colour counts as text, so a
// highlight or a caret would count too.
const QColor Navy(0, 0, 128);
// All 64 bits set, the largest value the memory argument of readLines can take, so that no case
// here turns on a memory limit.
constexpr std::uint64_t UnlimitedMemory = ~std::uint64_t{0};

// A shown view in a monospaced font, so that columns can be counted: `columns` characters fit
// on a display line, one more does not.
class LogViewTest : public testing::Test {
 protected:
  // The order matters: the font comes first because advance_ and lineHeight_ are measured from it,
  // and the view is shown before setColumns, which reads the frame's size from the viewport as
  // laid out. The 400 by 300 is only a starting size; setColumns replaces it.
  LogViewTest() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(13);
    view_.setFont(font);
    // Kept as a fraction: rounded to whole pixels, the error would add up over a row and shift the
    // points and widths worked out from it.
    advance_ = QFontMetricsF(font).horizontalAdvance(u'x');
    lineHeight_ = QFontMetrics(font).height();
    view_.resize(400, 300);
    view_.show();
    setColumns(10);
  }

  // Sizes the widget so that the viewport holds exactly the margins and the text. The width is
  // rounded up, or the last column wouldn't fit: with an advance of 7.83, ten columns need 78.3
  // pixels and get 79, still less than the 86.13 of eleven. It relies on advance_ and lineHeight_,
  // which stay those of the constructor's font.
  void setColumns(int columns, int rows = 12) {
    const int textWidth = static_cast<int>(std::ceil(columns * advance_));
    // What the widget has around its viewport, such as frame and scroll bars, depends on the
    // style, so it is measured, and before the resize changes either size.
    const int frameWidth = view_.width() - view_.viewport()->width();
    const int frameHeight = view_.height() - view_.viewport()->height();
    view_.resize(textWidth + LogView::LeftMargin + LogView::RightMargin + frameWidth,
                 rows * lineHeight_ + LogView::TopMargin + frameHeight);
    // A viewport even slightly off could wrap at another column and make the counts below wrong.
    // The assertion leaves only this helper; the calling test goes on after the failure is noted.
    ASSERT_EQ(view_.viewport()->width(), textWidth + LogView::LeftMargin + LogView::RightMargin);
  }

  // The middle of the character at `column` on the visible display line `row`.
  QPoint pointAt(int column, int row) const {
    // The cast rounds down, so the point lies at the character's middle or just left of it: column
    // 2 at an advance of 7.83 gives 19 of 19.575. The tests count on such a point meaning the
    // place before the character.
    return QPoint(LogView::LeftMargin + static_cast<int>((column + 0.5) * advance_),
                  LogView::TopMargin + row * lineHeight_ + lineHeight_ / 2);
  }

  // Which visible display lines hold any text pixel.
  std::vector<bool> rowsWithText() {
    // Looks for one pixel per row that isn't background, and stops at the first. An empty line
    // therefore gives false although lineCount counts it, so texts compared row by row with the
    // count must have no empty lines.
    const QImage image = view_.viewport()->grab().toImage();
    std::vector<bool> rows;
    // Takes whole rows only; a cut-off one at the bottom is left out. After setColumns with its
    // default of 12 rows the height is the top margin plus twelve line heights, which gives twelve
    // entries.
    for (int top = LogView::TopMargin; top + lineHeight_ <= image.height(); top += lineHeight_) {
      bool text = false;
      for (int y = top; y < top + lineHeight_ && !text; ++y)
        for (int x = 0; x < image.width() && !text; ++x)
          text = QColor(image.pixel(x, y)) != Navy;
      rows.push_back(text);
    }
    return rows;
  }

  StandaloneLogView view_;
  // Measured once, for the constructor's font. A test that sets another font can't use pointAt or
  // setColumns afterwards without measuring again.
  qreal advance_ = 0;
  int lineHeight_ = 0;
};

struct LineCountCase {
  const char* name;
  std::string text;
  int displayLines;
};

// The less obvious counts: "aaaa " and 25 letters give the short word's line, then 10, 10 and 5
// letters, so four. The case that adds up has 2 lines for the three words, 1 for "d" and 3 for 30
// letters. In LF CR the LF ends "a" and the CR ends an empty line, so "b" is the third. With the
// tab, seven letters and the jump reach column 8, and seven more don't fit in ten.
TEST_F(LogViewTest, CountsDisplayLinesAfterWordWrap) {
  // Ten columns per display line.
  const std::vector<LineCountCase> cases = {
      {"empty text", "", 0},
      {"one short line", "short", 1},
      {"final CR LF adds no line", "a\r\nb\r\n", 2},
      {"a lone CR LF is one empty line", "\r\n", 1},
      {"empty lines count", "a\r\n\r\n\r\nb", 4},
      {"lone LF and CR end lines", "a\nb\rc", 3},
      {"LF CR is a line break and an empty line", "a\n\rb", 3},
      {"exactly the width", "0123456789", 1},
      {"a word one wider breaks inside", "0123456789a", 2},
      {"wraps after the space before the word", "aaaa bbbb cccc", 2},
      {"long word breaks after the space, then inside", "aaaa " + std::string(25, 'x'), 4},
      {"spaces at the end hang past the edge", "aaaaaaaaaa     ", 1},
      {"wrapped and unwrapped lines add up", "aaaa bbbb cccc\r\nd\r\n" + std::string(30, 'y'), 6},
      {"a tab jumps to column 8", "aaaaaaa\tbbbbbbb", 2},
  };
  for (const LineCountCase& lineCase : cases) {
    // One view takes all the cases in turn, so a count left over from the case before would show
    // up as well.
    view_.setText(lineCase.text);
    EXPECT_EQ(view_.lineCount(), lineCase.displayLines) << lineCase.name;
  }
}

TEST_F(LogViewTest, ResizingWrapsAgainAndKeepsTheTopLineInView) {
  view_.setText("aaaa bbbb cccc dddd\r\n" + std::string(40, 'x') + "\r\nlast");
  EXPECT_EQ(view_.lineCount(), 2 + 4 + 1);
  view_.scrollLines(3);  // the second display line of the long line
  setColumns(20);
  EXPECT_EQ(view_.lineCount(), 1 + 2 + 1);
  EXPECT_EQ(view_.firstVisibleLine(), 1) << "the long line's first display line";
  setColumns(10);
  EXPECT_EQ(view_.lineCount(), 2 + 4 + 1);
  view_.scrollLines(1);
  // Only taller: nothing wraps anew and the view stays.
  setColumns(10, 20);
  EXPECT_EQ(view_.firstVisibleLine(), 3);
}

// The viewport keeps its width while the characters double theirs, so five columns remain. Each
// four-letter word with its space then takes a row, four in all, and 40 letters take eight.
TEST_F(LogViewTest, ABiggerFontWrapsAgain) {
  view_.setText("aaaa bbbb cccc dddd\r\n" + std::string(40, 'x'));
  EXPECT_EQ(view_.lineCount(), 2 + 4);
  QFont twice = view_.font();
  twice.setPixelSize(26);  // five columns now
  view_.setFont(twice);
  EXPECT_EQ(view_.lineCount(), 4 + 8);
}

TEST_F(LogViewTest, PaintsWhatItCounts) {
  view_.setText("aaaa bbbb cccc\r\n" + std::string(25, 'x') + "\r\nlast");
  // Fourteen characters in words wrap to 2 rows, 25 letters to 3, and "last" takes 1. The count is
  // asserted first, since the rows below are worked out from it.
  ASSERT_EQ(view_.lineCount(), 2 + 3 + 1);
  const std::vector<bool> rows = rowsWithText();
  const std::vector<bool> expected = {true,  true,  true,  true,  true,  true,
                                      false, false, false, false, false, false};
  EXPECT_EQ(rows, expected);
}

// The range ends with the last line at the top, not with the last full page: a hundred lines give
// a maximum of 99, whatever the viewport's height. The final CR LF adds no line to scroll to.
TEST_F(LogViewTest, ScrollsInDisplayLinesUpToTheLastLineAtTheTop) {
  std::string text;
  for (int line = 1; line <= 100; ++line)
    text += "line " + std::to_string(line) + "\r\n";
  view_.setText(text);
  ASSERT_EQ(view_.lineCount(), 100);
  EXPECT_EQ(view_.verticalScrollBar()->maximum(), 99);

  view_.scrollLines(view_.lineCount() - 1);
  EXPECT_EQ(view_.firstVisibleLine(), 99);
  // The last line stands at the top; below it the view is empty.
  std::vector<bool> expected(12, false);
  expected[0] = true;
  EXPECT_EQ(rowsWithText(), expected);

  // What goes beyond the end is dropped, not remembered: five lines back from here gives 94,
  // counted from 99.
  view_.scrollLines(1000);
  EXPECT_EQ(view_.firstVisibleLine(), 99);
  view_.scrollLines(-5);
  EXPECT_EQ(view_.firstVisibleLine(), 94);
  // The scroll bar has to follow moves made through scrollLines, or the next drag of it would
  // start from an old place.
  EXPECT_EQ(view_.verticalScrollBar()->value(), 94);
  view_.scrollLines(-1000);
  EXPECT_EQ(view_.firstVisibleLine(), 0);
}

// With no lines at all, "the last line at the top" would be line -1; both the range and the
// position have to stay at 0.
TEST_F(LogViewTest, EmptyTextDoesNotScroll) {
  view_.scrollLines(5);
  EXPECT_EQ(view_.firstVisibleLine(), 0);
  EXPECT_EQ(view_.verticalScrollBar()->maximum(), 0);
}

// The 500 letters wrap into rows of ten, so nothing lies to the right. The bar is visible all the
// same and takes its height from the viewport, which is why setColumns measures the frame's height
// instead of assuming it.
TEST_F(LogViewTest, HorizontalScrollBarHasNothingToScroll) {
  view_.setText(std::string(500, 'x'));
  EXPECT_TRUE(view_.horizontalScrollBar()->isVisible());
  EXPECT_EQ(view_.horizontalScrollBar()->maximum(), 0);
}

// Whatever the split, text that goes on from the current one must end up as if it had been set
// whole: same count, same pixels, same characters, shown from the top without a selection.
TEST_F(LogViewTest, TextThatGoesOnShowsAsIfSetWhole) {
  // Mixes CR LF, a lone CR, LF CR and CR CR LF, so that some splits fall between a CR and its LF:
  // the first read then ends in what looks like a finished line break, and the second must join
  // the LF to it instead of adding an empty line.
  const std::string whole = "first line\r\nsecond rather long line\rthird\n\r\nfourth " +
                            std::string(30, 'z') + "\r\r\nlast";
  // The reference to compare with: it needs the same font and size as view_, or it would wrap
  // differently and no picture could match.
  StandaloneLogView fresh;
  fresh.setFont(view_.font());
  fresh.resize(view_.size());
  fresh.show();
  platform::testing::StringFile wholeFile(whole);
  fresh.readLines(wholeFile, UnlimitedMemory);
  // Grabbed before selectAll, whose highlight would otherwise be in the picture; the loop below
  // keeps to the same order.
  const QImage expected = fresh.viewport()->grab().toImage();
  fresh.selectAll();
  const QString expectedCharacters = fresh.selectedText();

  // Runs from an empty first read to one that lacks the last byte. The full length is left out
  // because the second read would then bring nothing new, and `changed` is expected to be true.
  for (std::size_t split = 0; split < whole.size(); ++split) {
    platform::testing::StringFile head(whole.substr(0, split));
    view_.readLines(head, UnlimitedMemory);
    view_.scrollLines(3);
    view_.selectAll();
    platform::testing::StringFile grown(whole);
    EXPECT_TRUE(view_.readLines(grown, UnlimitedMemory).changed) << "split at " << split;
    EXPECT_EQ(view_.lineCount(), fresh.lineCount()) << "split at " << split;
    EXPECT_EQ(view_.firstVisibleLine(), 0) << "split at " << split;
    EXPECT_EQ(view_.selectedText(), QString()) << "split at " << split;
    EXPECT_EQ(view_.viewport()->grab().toImage(), expected) << "split at " << split;
    view_.selectAll();
    EXPECT_EQ(view_.selectedText(), expectedCharacters) << "split at " << split;
  }
}

// Setting the text the view already holds must not disturb the reader: the scroll position of 20
// and the selection stay, and `changed` is false. A different text starts from the top.
TEST_F(LogViewTest, EqualTextKeepsViewAndSelection) {
  std::string text;
  for (int line = 1; line <= 30; ++line)
    text += "line " + std::to_string(line) + "\r\n";
  view_.setText(text);
  view_.scrollLines(20);
  view_.selectAll();
  EXPECT_FALSE(view_.setText(text).changed);
  EXPECT_EQ(view_.firstVisibleLine(), 20);
  EXPECT_FALSE(view_.selectedText().isEmpty());
  // Shorter, or changed anywhere: another text.
  EXPECT_TRUE(view_.setText(text.substr(0, 10)).changed);
  std::string changedFirstByte = text;
  changedFirstByte[0] = 'X';
  EXPECT_TRUE(view_.setText(changedFirstByte).changed);
  EXPECT_EQ(view_.firstVisibleLine(), 0);
}

TEST_F(LogViewTest, SelectAllAndCopyGiveTheLines) {
  // The last line has 21 characters and wraps at ten columns, yet the copy has a "\n" only where
  // the text has a line break, not where the screen wraps.
  view_.setText("alpha\r\nbeta\r\n\r\ngamma words that wrap\r\n");
  view_.setFocus();
  QTest::keyClick(&view_, Qt::Key_A, Qt::ControlModifier);
  // Emptied first, so that text left by an earlier copy can't be taken for this one's result.
  QApplication::clipboard()->clear();
  QTest::keyClick(&view_, Qt::Key_C, Qt::ControlModifier);
  // As in any edit field, all is all: the final line break too.
  EXPECT_EQ(QApplication::clipboard()->text(),
            QStringLiteral("alpha\nbeta\n\ngamma words that wrap\n"));
}

TEST_F(LogViewTest, SelectionIsHighlighted) {
  // Counts pixels of exactly the palette's highlight colour. Those blended with the letters' edges
  // don't match, so the checks ask for none or some, not for an exact number.
  const auto highlightedPixels = [this] {
    const QImage image = view_.viewport()->grab().toImage();
    const QColor highlight = view_.palette().color(QPalette::Highlight);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        count += QColor(image.pixel(x, y)) == highlight ? 1 : 0;
    return count;
  };
  view_.setText("alpha\r\nbeta");
  EXPECT_EQ(highlightedPixels(), 0);
  view_.selectAll();
  EXPECT_GT(highlightedPixels(), 0);
  view_.clearSelection();
  EXPECT_EQ(highlightedPixels(), 0);
}

TEST_F(LogViewTest, ContextMenuCopiesAndSelectsAll) {
  view_.setText("alpha\r\nbeta");
  // The caller owns the menu it gets. This one is held to the end of the test because `actions`
  // has plain pointers to its entries.
  const std::unique_ptr<QMenu> empty(view_.createContextMenu());
  const QList<QAction*> actions = empty->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("Kopieren"));
  EXPECT_FALSE(actions[0]->isEnabled()) << "nothing selected to copy";
  EXPECT_EQ(actions[2]->text(), QStringLiteral("Alles markieren"));
  // Selects the text, so the menu made next has something to copy and its first entry must be
  // enabled.
  actions[2]->trigger();

  const std::unique_ptr<QMenu> selected(view_.createContextMenu());
  ASSERT_TRUE(selected->actions()[0]->isEnabled());
  QApplication::clipboard()->clear();
  selected->actions()[0]->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha\nbeta"));
}

// A point in a character's cell stands for the place before it: from column 2 of "alpha" to column
// 1 of "beta" gives "pha", the break and "b". Shift then moves only the far end, to column 3 of
// "gamma".
TEST_F(LogViewTest, MouseSelectsAcrossLines) {
  view_.setText("alpha\r\nbeta\r\ngamma");
  QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, pointAt(2, 0));
  QTest::mouseMove(view_.viewport(), pointAt(1, 1));
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, pointAt(1, 1));
  EXPECT_EQ(view_.selectedText(), QStringLiteral("pha\nb"));

  // Shift-click moves the end and keeps where the selection began.
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, Qt::ShiftModifier, pointAt(3, 2));
  EXPECT_EQ(view_.selectedText(), QStringLiteral("pha\nbeta\ngam"));

  // Dragging past the text's end selects to its end.
  QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, pointAt(0, 1));
  QTest::mouseMove(view_.viewport(), pointAt(8, 8));
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, pointAt(8, 8));
  EXPECT_EQ(view_.selectedText(), QStringLiteral("beta\ngamma"));

  view_.clearSelection();
  EXPECT_EQ(view_.selectedText(), QString());
}

TEST_F(LogViewTest, DoubleClickSelectsAWordAndATripleClickItsWholeLine) {
  // At ten columns "alpha beta" just fills row 0. The second line breaks into "gamma ", "delta "
  // and "epsilon" on rows 1 to 3, since neither following word fits beside the one before it, and
  // "last" stands on row 4, where the final clicks go.
  view_.setText("alpha beta\r\ngamma delta epsilon\r\nlast");
  QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, pointAt(1, 1));
  EXPECT_EQ(view_.selectedText(), QStringLiteral("gamma"));
  // The line wraps on screen; the triple click takes the text line, with its break.
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, pointAt(1, 1));
  EXPECT_EQ(view_.selectedText(), QStringLiteral("gamma delta epsilon\n"));
  // A fourth click starts afresh.
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, pointAt(1, 1));
  EXPECT_EQ(view_.selectedText(), QString());
  // The last line has no break to take.
  QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, pointAt(1, 4));
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, pointAt(1, 4));
  EXPECT_EQ(view_.selectedText(), QStringLiteral("last"));
}

TEST_F(LogViewTest, SelectionOnAWrappedLineFollowsItsDisplayLines) {
  view_.setText("aaaa bbbb cccc");  // "aaaa bbbb " and "cccc"
  QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, pointAt(5, 0));
  QTest::mouseMove(view_.viewport(), pointAt(2, 1));
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, pointAt(2, 1));
  // Row 1 begins at column 10 of the text line, so the drag runs from column 5 to column 12. The
  // result has no "\n": both rows belong to one text line.
  EXPECT_EQ(view_.selectedText(), QStringLiteral("bbbb cc"));
}

TEST_F(LogViewTest, AClickPlacesTheCaretWhileWheelAndScrollBarOnlyScroll) {
  std::string text;
  for (int line = 0; line < 40; ++line)
    text += "line " + std::to_string(line) + "\r\n";
  view_.setText(text);
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, pointAt(3, 2));
  EXPECT_EQ(view_.selection().cursor(), (TextPosition{2, 3}));
  EXPECT_TRUE(view_.selection().empty());

  // One notch of the wheel: three lines.
  QWheelEvent wheel(QPointF(20, 20), view_.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  // Sent straight to the viewport and handled before the call returns, so the new position can be
  // checked at once.
  QApplication::sendEvent(view_.viewport(), &wheel);
  EXPECT_EQ(view_.firstVisibleLine(), 3);
  view_.verticalScrollBar()->setValue(20);
  EXPECT_EQ(view_.firstVisibleLine(), 20);
  EXPECT_EQ(view_.selection().cursor(), (TextPosition{2, 3}));
  // The next key brings the caret back into view.
  QTest::keyClick(&view_, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(view_.selectedText(), QStringLiteral("e"));
  EXPECT_EQ(view_.firstVisibleLine(), 2);
}

TEST_F(LogViewTest, AReloadPutsTheCaretAtTheStartOfTheLastScreenLineWhereTheViewJumps) {
  view_.setText("alpha\r\nbeta\r\n");
  view_.setSelection({1, 1}, {1, 3});
  platform::testing::StringFile grown("alpha\r\nbeta\r\ngamma\r\n");
  view_.readLines(grown, UnlimitedMemory);
  // Anchor and cursor are equal, so the old selection in "beta" is gone. The caret goes to the
  // start of "gamma", the last line that counts, not behind the final break.
  EXPECT_EQ(view_.selection().anchor(), (TextPosition{2, 0}));
  EXPECT_EQ(view_.selection().cursor(), (TextPosition{2, 0}));

  // The newest line wraps: the caret goes to its last screen line, which the jump to the last
  // line brings to the top, and the keys go on from there.
  platform::testing::StringFile wrapped("alpha\r\nbeta\r\ngamma\r\none two three four five\r\n");
  view_.readLines(wrapped, UnlimitedMemory);
  // The read leaves the jump to the caller, so the test makes it here. The new line wraps into
  // "one two ", "three four " and "five", which puts the caret at column 19, on the last of six
  // display lines.
  view_.scrollLines(view_.lineCount() - 1);
  const TextPosition caret = view_.selection().cursor();
  EXPECT_EQ(caret.line, 3u);
  EXPECT_GT(caret.column, 0);
  EXPECT_EQ(view_.displayLineBounds(caret).first, caret);
  EXPECT_EQ(view_.characterRect(caret).top(), LogView::TopMargin);
  const int top = view_.firstVisibleLine();
  // The caret stands on the top row, so one row up lies outside the view, which has to follow by
  // exactly one line.
  QTest::keyClick(&view_, Qt::Key_Up);
  EXPECT_EQ(view_.firstVisibleLine(), top - 1);
  EXPECT_EQ(view_.characterRect(view_.selection().cursor()).top(), LogView::TopMargin);
}

TEST_F(LogViewTest, TheCaretShowsWhileTheViewHasTheFocus) {
  view_.setText("\r\nsecond line");  // nothing but the caret on the first row
  view_.setSelection({1, 2}, {1, 2});
  // Finds the caret as the pixel columns that are pure white over the row's full height; the
  // strokes of the letters used here leave gaps somewhere. A vector with one entry therefore also
  // says that the caret is one pixel wide.
  const auto caretColumns = [this](int row) {
    const QImage image = view_.viewport()->grab().toImage();
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
      bool whole = true;
      for (int y = LogView::TopMargin + row * lineHeight_;
           y < LogView::TopMargin + (row + 1) * lineHeight_; ++y)
        whole = whole && QColor(image.pixel(x, y)) == Qt::white;
      if (whole)
        columns.push_back(x);
    }
    return columns;
  };
  view_.activateWindow();
  // A widget has the focus only while its window is active, and activation comes from the window
  // system some time after the request, so the test has to wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view_));
  view_.setFocus();
  ASSERT_TRUE(view_.hasFocus());
  EXPECT_EQ(caretColumns(1),
            std::vector<int>{LogView::LeftMargin + static_cast<int>(2 * advance_)});
  QTest::keyClick(&view_, Qt::Key_Up);
  EXPECT_EQ(caretColumns(0), std::vector<int>{LogView::LeftMargin});
  // The caret's old place must be painted over when it moves, not only the new one drawn.
  EXPECT_EQ(caretColumns(1), std::vector<int>{});
  view_.clearFocus();
  EXPECT_EQ(caretColumns(0), std::vector<int>{});
}

struct ScriptCase {
  const char* name;
  std::string bytes;
  QString shown;  // what decoding gives, and what copying gives back
};

// Texts in every script the view shapes, with controls and with bytes that aren't UTF-8: each is
// decoded as expected, painted on as many rows as were counted, and copied back whole.
TEST_F(LogViewTest, ShowsScriptsControlsAndLegacyBytesAsCountedAndCopiesThemBack) {
  // Some literals are cut in two after an escape because \x takes in all the hex digits that
  // follow: "\x88" and "30" written as one would be a single, too large number. Bytes that don't
  // form valid UTF-8 are expected one by one as Windows-1252, beside valid sequences too:
  // \xed\xa0\x80, a surrogate that UTF-8 doesn't allow, gives three characters.
  const std::vector<ScriptCase> cases = {
      {"Arabic",
       "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84"
       "\xd9\x85 \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7",
       QStringLiteral("مرحبا بالعالم مرحبا")},
      {"Hebrew in Latin",
       "Fehler: \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 42 \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d ok",
       QStringLiteral("Fehler: שלום 42 עולם ok")},
      {"Devanagari",
       "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87 "
       "\xe0\xa4\xa6\xe0\xa5\x81\xe0\xa4\xa8\xe0\xa4\xbf\xe0\xa4\xaf\xe0\xa4\xbe "
       "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87",
       QStringLiteral("नमस्ते दुनिया नमस्ते")},
      {"combining marks", "Cafe\xcc\x81 n\xcc\x83o x\xcc\xa3\xcc\x81yz",
       QStringLiteral("Cafe\u0301 n\u0303o x\u0323\u0301yz")},
      {"emoji sequences",
       "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb ok \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa "
       "Deutschland",
       QStringLiteral("👩‍💻 ok 🇩🇪 Deutschland")},
      {"Chinese",
       "\xe9\x94\x99\xe8\xaf\xaf\xef\xbc\x9a\xe8\xbf\x9e\xe6\x8e\xa5\xe8\xb6\x85\xe6\x97\xb6\xef"
       "\xbc\x88"
       "30\xe7\xa7\x92\xef\xbc\x89\xef\xbc\x8c\xe6\xad\xa3\xe5\x9c\xa8\xe9\x87\x8d\xe8\xaf"
       "\x95\xe3\x80\x8c\xe6\x9c\x8d\xe5\x8a\xa1\xe5\x99\xa8\xe3\x80\x8d\xe3\x80\x82",
       QStringLiteral("错误：连接超时（30秒），正在重试「服务器」。")},
      {"Japanese",
       "\xe3\x82\xb5\xe3\x83\xbc\xe3\x83\x90\xe3\x83\xbc\xe3\x81\x8c\xe3\x81\xa1\xe3\x82\x87\xe3"
       "\x81\xa3\xe3\x81\xa8\xe9\x81\x85\xe3\x81\x84\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82\xe5\x86"
       "\x8d\xe8\xb5\xb7\xe5\x8b\x95\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99\xe3\x81\x8b\xef\xbc\x9f",
       QStringLiteral("サーバーがちょっと遅いです。再起動しますか？")},
      {"Korean",
       "\xec\x84\x9c\xeb\xb2\x84\xea\xb0\x80 "
       "\xec\x8b\x9c\xec\x9e\x91\xeb\x90\x98\xec\x97\x88\xec\x8a\xb5\xeb\x8b\x88\xeb\x8b\xa4 "
       "\xec\x97\xb0\xea\xb2\xb0 \xeb\x8c\x80\xea\xb8\xb0 \xec\xa4\x91",
       QStringLiteral("서버가 시작되었습니다 연결 대기 중")},
      {"Chinese with Latin and a tab",
       "2024-05-01 \xe9\x94\x99\xe8\xaf\xaf connection refused\t\xe9\x87\x8d\xe8\xaf\x95 3 "
       "\xe6\xac\xa1 \xe2\x86\x92 \xe5\xa4\xb1\xe8\xb4\xa5",
       QStringLiteral("2024-05-01 错误 connection refused\t重试 3 次 → 失败")},
      {"terminal colours", "\x1b[01;34mblau\x1b[0m und \x07",
       QStringLiteral("\x1b[01;34mblau\x1b[0m und \x07")},
      {"backspace and DEL", "ab\bc\x7f\x0b\x0c\x01 ab\bc",
       QStringLiteral("ab\bc\x7f\v\f\x01 ab\bc")},
      {"C1 controls",
       "\xc2\x9b"
       "1mfett\xc2\x9b"
       "0m\xc2\x85",
       QStringLiteral("\u009b1mfett\u009b0m\u0085")},
      {"control in Arabic",
       "\xd8\xa8\x1b\xd8\xa8 \xd8\xa8\xd8\xa8 \xd8\xa8\xd8\xa8\xd8\xa8 \xd8\xa8\xd8\xa8\xd8\xa8",
       QStringLiteral("ب\x1bب بب ببب ببب")},
      {"Latin-1",
       "M\xe4rz \xfc"
       "ber Gr\xf6\xdf"
       "e",
       QStringLiteral("März über Größe")},
      {"Windows-1252 and undefined bytes", "\x80 \x93zitiert\x94 \x81\x8d",
       QStringLiteral("€ “zitiert” \u0081\u008D")},
      {"UTF-8 beside stray bytes", "\xc3\xa4\xe4 \xc3 \xed\xa0\x80 xyz",
       QStringLiteral("ää Ã í\u00A0€ xyz")},
  };
  for (const ScriptCase& scriptCase : cases) {
    view_.setText(scriptCase.bytes);
    view_.selectAll();
    EXPECT_EQ(view_.selectedText(), scriptCase.shown) << scriptCase.name;
    QApplication::clipboard()->clear();
    view_.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), scriptCase.shown) << scriptCase.name;
    // A highlight isn't background colour and would make a row count as text, so the selection
    // goes before the rows are looked at.
    view_.clearSelection();

    const int counted = view_.lineCount();
    // A case that fits on one row would say nothing about wrapping its script, so a new case needs
    // to be wider than ten columns.
    EXPECT_GE(counted, 2) << scriptCase.name << ": ten columns are too few for it";
    std::vector<bool> expected(12, false);
    // The viewport shows twelve rows; a longer case fills them all and can't be checked beyond
    // that.
    std::fill(expected.begin(), expected.begin() + std::min(counted, 12), true);
    EXPECT_EQ(rowsWithText(), expected) << scriptCase.name;
  }
}

TEST_F(LogViewTest, ControlsShowDimmerThanTheText) {
  view_.setText("\x1b\x07\x08\x7f\r\nabcd");
  const QImage image = view_.viewport()->grab().toImage();
  // The background has no red at all, so the red channel alone tells how bright the drawing is:
  // the text is white and reaches 255, while the controls must stay between 100 and 230.
  const auto brightest = [&](int row) {
    int most = 0;
    for (int y = LogView::TopMargin + row * lineHeight_;
         y < LogView::TopMargin + (row + 1) * lineHeight_; ++y)
      for (int x = 0; x < image.width(); ++x)
        most = std::max(most, QColor(image.pixel(x, y)).red());
    return most;
  };
  EXPECT_GT(brightest(0), 100) << "the controls are not drawn";
  EXPECT_LT(brightest(0), 230) << "the controls are as bright as the text";
  EXPECT_EQ(brightest(1), 255);
}

// Controls that look alike in a font (its one hollow box for all) are told apart by the names in
// their boxes: every row differs from the others but the one of the same control.
TEST_F(LogViewTest, EachControlShowsItsOwnName) {
  // Six rows with one control each, the last the same as the first. The last two before it are
  // written as two-byte UTF-8, so that they decode to a single control character.
  view_.setText("\x1b\r\n\x07\r\n\x7f\r\n\xc2\x85\r\n\xc2\x9b\r\n\x1b");
  const QImage image = view_.viewport()->grab().toImage();
  std::vector<QImage> rows;
  for (int row = 0; row < 6; ++row)
    rows.push_back(
        image.copy(0, LogView::TopMargin + row * lineHeight_, image.width(), lineHeight_));
  for (int row = 0; row < 5; ++row) {
    EXPECT_NE(rows[row], QImage(rows[row].size(), rows[row].format())) << "row " << row;
    for (int other = row + 1; other < 5; ++other)
      EXPECT_NE(rows[row], rows[other]) << "rows " << row << " and " << other;
  }
  // The same control gives the same picture on another row, which shows that the differences found
  // above come from the control and not from its place.
  EXPECT_EQ(rows[5], rows[0]);
}

// A control's box is painted in the room the caret and the mouse give it: between the caret's
// places before and after it, as wide as its box, with nothing of it outside; a click on the
// box's one side gives the place before it, on the other the place after it. In lines of common
// characters and in shaped ones of either direction.
TEST_F(LogViewTest, EachControlIsPaintedWhereTheCaretAndTheMouseFindIt) {
  setColumns(40);
  // Built from the view's own font, as the widths expected of the boxes depend on it.
  const ControlBoxes boxes(view_.font());
  const QColor boxColour(192, 192, 192);
  for (const std::string& bytes : {std::string("ab\x1b[0m\x07"
                                               "cd\xc2\x85x\x7f"),
                                   std::string("\xd8\xa8\x1b\xd8\xa8\xd8\xa8\x07\xd8\xa8 \xd8\xa8"),
                                   std::string("x\x81\x8d\x8f\x90\x9dy"),
                                   std::string("ok \xd7\xa9\x1b\xd7\x9c\xd7\x95 ok \xc2\x9b"
                                               "1m")}) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    view_.setText(bytes);
    view_.selectAll();
    // The decoded text, not the bytes, is what the loop walks through: an index into it is a
    // column of the line, as characterRect and positionAt take it.
    const QString shown = view_.selectedText();
    view_.clearSelection();
    const QImage image = view_.viewport()->grab().toImage();
    const int y = LogView::TopMargin + lineHeight_ / 2;
    // Pixel columns of the first row with at least one pixel in the box colour. Each is noted
    // once, so their number can be compared with the columns found inside the rooms.
    std::vector<int> boxColumns;
    for (int x = 0; x < image.width(); ++x) {
      for (int row = LogView::TopMargin; row < LogView::TopMargin + lineHeight_; ++row) {
        if (QColor(image.pixel(x, row)) == boxColour) {
          boxColumns.push_back(x);
          break;
        }
      }
    }
    int roomTaken = 0;
    for (int i = 0; i < shown.size(); ++i) {
      if (!isBoxedControl(shown[i].unicode()))
        continue;
      SCOPED_TRACE(i);
      // In right-to-left text the place after a character lies to the left of the one before it,
      // so the edges are sorted here, and the clicks below swap sides when `before` is the larger.
      const int before = view_.characterRect({0, i}).left();
      const int after = view_.characterRect({0, i + 1}).left();
      const int left = std::min(before, after);
      const int right = std::max(before, after);
      // The advance is divided by 64 to get pixels; one pixel is allowed for rounding the caret's
      // places.
      EXPECT_NEAR(right - left, boxes.advance(shown[i].unicode()) / 64, 1);
      const auto inRoom = std::count_if(boxColumns.begin(), boxColumns.end(),
                                        [&](int x) { return x >= left && x <= right; });
      // The room, both edges included, has right - left + 1 pixel columns; up to four of them may
      // lack the box colour, which leaves space for gaps beside the box.
      EXPECT_GE(inRoom, right - left - 3) << "the box is not drawn in its room";
      roomTaken += static_cast<int>(inRoom);
      // Two pixels inside the edge, so that the point is on this control and not on its neighbour.
      EXPECT_EQ(view_.positionAt(QPoint(before < after ? left + 2 : right - 2, y)),
                (TextPosition{0, i}));
      EXPECT_EQ(view_.positionAt(QPoint(before < after ? right - 2 : left + 2, y)),
                (TextPosition{0, i + 1}));
    }
    // The rooms together must account for all the columns in box colour; one left over was painted
    // outside.
    EXPECT_EQ(roomTaken, static_cast<int>(boxColumns.size())) << "a box is drawn outside its room";
  }
}

TEST_F(LogViewTest, KeysAndTheMouseSelectWholeClustersOfShapedLines) {
  // A woman technologist (three code points, five UTF-16 units), a word that takes a display line
  // of its own, then Devanagari.
  view_.setText(
      "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbbx 0123456789 "
      "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8"
      "\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87");
  view_.setFocus();
  // Clicks on the text's left edge instead of using pointAt's column, because the first character
  // is wider than one column and the caret has to stand before it.
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {},
                    QPoint(LogView::LeftMargin, pointAt(0, 0).y()));
  // One key press takes in all five UTF-16 units: the caret moves by what is seen as one
  // character, and stopping inside it would cut the sequence apart.
  QTest::keyClick(&view_, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(view_.selectedText(), QStringLiteral("👩‍💻"));
  QTest::keyClick(&view_, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(view_.selectedText(), QStringLiteral("👩‍💻x"));
  // End stops at the end of the display line, not of the text line. The space after "x" still
  // belongs to this row, since the ten digits that follow fill the next one.
  QTest::keyClick(&view_, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(view_.selectedText(), QStringLiteral("👩‍💻x "));

  // Dragging over the third display line from its left edge to past its end takes all of it.
  const int y = pointAt(0, 2).y();
  QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, QPoint(LogView::LeftMargin, y));
  QTest::mouseMove(view_.viewport(), QPoint(view_.viewport()->width() - 1, y));
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {},
                      QPoint(view_.viewport()->width() - 1, y));
  EXPECT_EQ(view_.selectedText(), QStringLiteral("नमस्ते"));
  const QImage image = view_.viewport()->grab().toImage();
  const QColor highlight = view_.palette().color(QPalette::Highlight);
  const auto highlightedIn = [&](int row) {
    int count = 0;
    for (int y = LogView::TopMargin + row * lineHeight_;
         y < LogView::TopMargin + (row + 1) * lineHeight_; ++y)
      for (int x = 0; x < image.width(); ++x)
        count += QColor(image.pixel(x, y)) == highlight ? 1 : 0;
    return count;
  };
  // Row 0 held the selection made with the keys; the new press must have replaced it on screen
  // too.
  EXPECT_EQ(highlightedIn(0), 0);
  EXPECT_GT(highlightedIn(2), 0);
}

// In the window's proportional font, with every kind of character the wrap treats differently:
// the counted display lines are the painted rows, and no text reaches past the right margin.
TEST(LogViewPaintTest, ProportionalTextStaysWithinTheWidthItWasCountedFor) {
  // Where Verdana isn't installed Qt picks another font. The checks still hold, because line
  // height and wrapping follow whatever font is used.
  StandaloneLogView view;
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  view.setFont(font);
  // Narrow, so that most lines wrap, and tall enough to show all their rows at once, which is
  // asserted below.
  view.resize(170, 700);
  view.show();

  // The seed is fixed and the generator's sequence is laid down by the C++ standard, so the text
  // is the same in each run and a failure can be repeated.
  std::mt19937 random(7);
  const std::vector<std::string> words = {"WWW",          "Mmmm",
                                          "il",           "Ärger",
                                          "größer",       "x",
                                          "2024-05-01",   "\t",
                                          "INFO",         "Wolkenkratzerfensterputzer",
                                          "\xe2\x82\xac", "\xf0\x9f\x98\x80",
                                          "ok\xff"};
  std::string text;
  for (int line = 0; line < 12; ++line) {
    // One to nine words, never none: an empty line would be counted but leave no pixel, and the
    // two totals at the end would differ.
    const int count = 1 + static_cast<int>(random() % 9);
    for (int word = 0; word < count; ++word)
      text += (word ? " " : "") + words[random() % words.size()];
    text += "\r\n";
  }
  // Controls in their boxes, in common and in shaped text, where the lines wrap.
  text +=
      "WWW \x1b[0m\x07\x1b[0m \xc2\x9b"
      "1m il\x7f \xd8\xa8\x1b\xd8\xa8\x1b\xd8\xa8 \xd8\xa8\xc2\x85 x\x1b[0m\r\n";
  view.setText(text);
  const QImage image = view.viewport()->grab().toImage();
  const int lineHeight = QFontMetrics(font).height();
  const int textRight = view.viewport()->width() - LogView::RightMargin;
  // Rows below the picture would be counted but not seen, so the comparison means nothing unless
  // all fit.
  ASSERT_LE(view.lineCount() * lineHeight, image.height()) << "all lines must be in view";

  int rows = 0;
  for (int top = LogView::TopMargin; top + lineHeight <= image.height(); top += lineHeight) {
    bool text = false;
    // Goes through all pixels of the row instead of stopping at the first with text, because each
    // has to be checked against the right margin.
    for (int y = top; y < top + lineHeight; ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (QColor(image.pixel(x, y)) == Navy)
          continue;
        text = true;
        EXPECT_LT(x, textRight) << "text past the right edge at row " << y;
      }
    }
    rows += text ? 1 : 0;
  }
  EXPECT_EQ(rows, view.lineCount());
}

}  // namespace
