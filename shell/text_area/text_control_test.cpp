/*
 * Tests TextControl over a real LogText and LogLayout, with FakeView standing in for the widget
 * and keeping only the top display line. One test runs a table of key presses and compares the
 * anchor, the caret and the scroll position after each case. The other works on a single line of
 * over a MiB and checks hits, steps and double clicks before and after the text is read again from
 * a longer file.
 */
#include "shell/text_area/text_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "platform/testing/string_file.h"

namespace {

// What the control sees of a view: twelve rows, scrolled within the text's display lines.
class FakeView : public TextControl::View {
 public:
  explicit FakeView(const LogLayout& layout) : layout_(layout) {}

  int firstVisibleLine() const override { return first_; }
  int visibleRows() const override { return 12; }
  // Clamped so that a caller may ask for too much: scrolling up by the whole line count ends at 0.
  // The last display line can come to the top, and an empty text stays at 0.
  void scrollLines(int lines) override {
    const long long last = std::max(layout_.displayLineCount() - 1, 0);
    first_ =
        static_cast<int>(std::clamp<long long>(static_cast<long long>(first_) + lines, 0, last));
  }
  void selectionChanged(const Selection&) override { ++selectionChanges; }

  int selectionChanges = 0;

 private:
  const LogLayout& layout_;
  int first_ = 0;
};

// The control over a text laid out in a monospaced font, ten columns to a display line, with no
// widget anywhere.
class TextControlTest : public testing::Test {
 protected:
  // The order matters: textAboutToChange() may still read the old text, and textChanged() needs
  // the new one to keep the caret within it. The layout is reset last, before the control asks it
  // for anything.
  void setText(const std::string& bytes) {
    control_.textAboutToChange();
    text_.assign(bytes);
    control_.textChanged({});
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(13);
    const qreal advance = QFontMetricsF(font).horizontalAdvance(u'x');
    // Rounded up, since a width a fraction of a pixel short of ten advances would hold only nine
    // characters.
    layout_.reset(font, static_cast<int>(std::ceil(10 * advance)));
    layout_.countRest();
  }

  // Declared in the order of use: each member below is given references to ones above it, which
  // are destroyed after it.
  text::LogText text_;
  LogLayout layout_{text_};
  FakeView view_{layout_};
  TextControl control_{text_, layout_, view_};
};

using KeyPresses = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;

// One row of the key table. The expected top line includes the scrolling that setSelection() does
// before the first key.
struct CaretCase {
  const char* name;
  TextPosition anchor;  // where the selection starts before the keys
  TextPosition cursor;
  KeyPresses keys;
  TextPosition expectedAnchor;
  TextPosition expectedCursor;
  int expectedFirstVisible;
};

TEST_F(TextControlTest, KeysMoveTheCaretAndShiftExtendsTheSelectionFromIt) {
  // Display lines: 0 "alpha", 1 "beta gamma " and 2 "delta" (one text line), 3 "", 4 "xäy", then
  // "line 4" to "line 43"; the text ends after a line break, on display line 45.
  std::string text = "alpha\r\nbeta gamma delta\r\n\r\nx\xc3\xa4y\r\n";
  for (int line = 4; line <= 43; ++line)
    text += "line " + std::to_string(line) + "\r\n";
  const TextPosition end{44, 0};
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
  const Qt::KeyboardModifiers control = Qt::ControlModifier;
  const std::vector<CaretCase> cases = {
      {"Right moves one character", {0, 0}, {0, 0}, {{Qt::Key_Right, none}}, {0, 1}, {0, 1}, 0},
      {"Right at a line's end goes on to the next line",
       {0, 5},
       {0, 5},
       {{Qt::Key_Right, none}},
       {1, 0},
       {1, 0},
       0},
      {"Left at a line's start goes back to the line before's end",
       {1, 0},
       {1, 0},
       {{Qt::Key_Left, none}},
       {0, 5},
       {0, 5},
       0},
      {"Left at the start stays", {0, 0}, {0, 0}, {{Qt::Key_Left, none}}, {0, 0}, {0, 0}, 0},
      {"Right at the end stays", end, end, {{Qt::Key_Right, none}}, end, end, 34},
      {"Up on the first line stays on it", {0, 3}, {0, 3}, {{Qt::Key_Up, none}}, {0, 3}, {0, 3}, 0},
      {"Down goes by display lines and keeps to its column through shorter lines",
       {0, 4},
       {0, 4},
       {{Qt::Key_Down, none},
        {Qt::Key_Down, none},
        {Qt::Key_Down, none},
        {Qt::Key_Down, none},
        {Qt::Key_Down, none}},
       {4, 4},
       {4, 4},
       0},
      {"Up comes back the same way",
       {4, 4},
       {4, 4},
       {{Qt::Key_Up, none}, {Qt::Key_Up, none}, {Qt::Key_Up, none}},
       {1, 15},
       {1, 15},
       0},
      {"Home and End go to the ends of the display line",
       {1, 13},
       {1, 13},
       {{Qt::Key_Home, none}},
       {1, 11},
       {1, 11},
       0},
      {"End on the last display line of a line goes to the line's end",
       {1, 13},
       {1, 13},
       {{Qt::Key_End, none}},
       {1, 16},
       {1, 16},
       0},
      {"Ctrl+End goes to the end and scrolls it into view",
       {1, 3},
       {1, 3},
       {{Qt::Key_End, control}},
       end,
       end,
       45 - 11},
      {"Ctrl+Home goes back to the start",
       {30, 2},
       {30, 2},
       {{Qt::Key_Home, control}},
       {0, 0},
       {0, 0},
       0},
      {"PageDown moves a page down and turns the page",
       {0, 0},
       {0, 0},
       {{Qt::Key_PageDown, none}},
       {11, 0},
       {11, 0},
       12},
      {"PageUp moves a page back",
       {11, 3},
       {11, 3},
       {{Qt::Key_PageDown, none}, {Qt::Key_PageUp, none}},
       {11, 3},
       {11, 3},
       1},
      {"Down below the view scrolls it by a line",
       {12, 0},
       {12, 0},
       {{Qt::Key_Down, none}},
       {13, 0},
       {13, 0},
       3},
      {"Shift+Down and Shift+End select from the caret",
       {0, 2},
       {0, 2},
       {{Qt::Key_Down, shift}, {Qt::Key_End, shift}},
       {0, 2},
       {1, 11},
       0},
      {"Shift+Left selects across a line break",
       {1, 0},
       {1, 0},
       {{Qt::Key_Left, shift}},
       {1, 0},
       {0, 5},
       0},
      {"Shift+Ctrl+End selects to the end",
       {3, 1},
       {3, 1},
       {{Qt::Key_End, shift | control}},
       {3, 1},
       end,
       34},
      {"Shift+PageUp selects a page back",
       {20, 2},
       {20, 2},
       {{Qt::Key_PageUp, shift}},
       {20, 2},
       {8, 2},
       0},
      {"Shift+Home on a wrapped line's second display line",
       {1, 14},
       {1, 14},
       {{Qt::Key_Home, shift}},
       {1, 14},
       {1, 11},
       0},
      {"Left without Shift ends a selection at its start",
       {0, 1},
       {0, 4},
       {{Qt::Key_Left, none}},
       {0, 1},
       {0, 1},
       0},
      {"Right without Shift ends a selection at its end",
       {0, 4},
       {0, 1},
       {{Qt::Key_Right, none}},
       {0, 4},
       {0, 4},
       0},
      {"Down without Shift drops a selection",
       {0, 0},
       {0, 2},
       {{Qt::Key_Down, none}},
       {1, 2},
       {1, 2},
       0},
  };
  setText(text);
  for (const CaretCase& caretCase : cases) {
    // Back to the top before each case: setSelection() scrolls only as far as the caret needs, so
    // the top line would otherwise depend on the case before. It also clears the goal column, so
    // none is carried over.
    view_.scrollLines(-layout_.displayLineCount());
    control_.setSelection(caretCase.anchor, caretCase.cursor);
    for (const auto& [key, modifiers] : caretCase.keys)
      EXPECT_TRUE(control_.keyPress(QKeyEvent(QEvent::KeyPress, key, modifiers))) << caretCase.name;
    EXPECT_EQ(control_.selection().anchor(), caretCase.expectedAnchor) << caretCase.name;
    EXPECT_EQ(control_.selection().cursor(), caretCase.expectedCursor) << caretCase.name;
    EXPECT_EQ(view_.firstVisibleLine(), caretCase.expectedFirstVisible) << caretCase.name;
  }
}

// A line of more than a MiB is decoded a window of display lines at a time. Words of ten
// characters, one to a display line, so display line k begins at column 10 k, then a word too
// long for one display line (a double click takes it whole across them). Its layout is kept
// when more text comes and the bytes move in memory; windows decoded after that must come from
// where the bytes are then.
TEST_F(TextControlTest, AHugeLineIsHitSteppedAndSelectedWhereverItsBytesMove) {
  std::string huge;
  char word[16];
  // Each round adds exactly ten bytes, "w", eight digits and a space: 1,200,000 in all, more than
  // the 1,048,576 of a MiB.
  for (int index = 0; index < 120000; ++index) {
    std::snprintf(word, sizeof word, "w%08d ", index);
    huge += word;
  }
  const std::string longWord(35, 'x');
  huge += longWord;
  // Only sets the font and the width; the text itself comes from readLines() below, so the layout
  // has to be told by hand to forget what it knew.
  setText("");
  platform::testing::StringFile first(huge + "\r\nx\r\n", 1 << 20);
  text_.readLines(first, {});
  layout_.forgetFrom(0);
  layout_.countRest();
  // Stops the test if the line is held whole, since the checks below would then say nothing about
  // windows.
  ASSERT_FALSE(layout_.layout(0).windowStarts.empty()) << "not held a window at a time";
  EXPECT_EQ(layout_.displayLineCount(), 120005);
  EXPECT_EQ(layout_.lineLength(0), 1200035);

  control_.doubleClick({0, 5}, {});
  EXPECT_EQ(control_.selectedText(), QStringLiteral("w00000000"));
  platform::testing::StringFile grown(huge + "\r\nx\r\n" + std::string(1 << 22, 'z'), 1 << 20);
  const text::TextChange change = text_.readLines(grown, {});
  ASSERT_EQ(change.firstLine, 1u);
  layout_.forgetFrom(change.firstLine);
  layout_.countRest();

  EXPECT_EQ(layout_.positionAt(100000, layout_.xOf({0, 3})), (TextPosition{0, 1000003}));
  control_.doubleClick({0, 1000003}, {});
  EXPECT_EQ(control_.selectedText(), QStringLiteral("w00100000"));
  // Column 1000009 is just before the space that ends "w00100000". The first step crosses the
  // space and the wrap, the second takes the "w" of the next word.
  control_.setSelection({0, 1000009}, {0, 1000009});
  EXPECT_TRUE(control_.keyPress(QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier)));
  EXPECT_TRUE(control_.keyPress(QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier)));
  EXPECT_EQ(control_.selection().cursor(), (TextPosition{0, 1000011}));
  EXPECT_EQ(control_.selectedText(), QStringLiteral(" w"));
  // The column at a wrap belongs to the display line that begins there, not to the one that ends
  // there.
  EXPECT_EQ(layout_.displayLineOf({0, 1000010}), 100001);
  // In the middle of the long word's second display line: the scan has to cross one wrap to the
  // left and two to the right, to columns 1200000 and 1200035.
  control_.doubleClick({0, 1200017}, {});
  EXPECT_EQ(control_.selectedText(), QString::fromStdString(longWord));
  // Here the click is on the wrap itself, so the scan to the left has to go on in the display line
  // before.
  control_.doubleClick({0, 1200010}, {});
  EXPECT_EQ(control_.selectedText(), QString::fromStdString(longWord)) << "at a wrap";
}

}  // namespace
