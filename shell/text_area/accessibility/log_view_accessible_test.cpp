/*
 * Checks the accessible interface against a real log view, in both directions: what the view holds
 * must show in the answers, and what a client sets must show in the view. Each test puts a text
 * into view_ and asks accessible_, both from the fixture, as is copied(), the reference for the
 * text. Expected offsets count a line break as one character, even where the text has CR LF.
 */
#include "shell/text_area/accessibility/log_view_accessible.h"

#include <string>
#include <vector>

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include "shell/text_area/accessibility/testing/readable_log_view.h"

// Readable strings in failure messages.
static void PrintTo(const QString& text, std::ostream* out) {
  *out << testing::PrintToString(text.toStdString());
}

namespace {

constexpr std::uint64_t UnlimitedMemory = ~std::uint64_t{0};

using LogViewAccessibleTest = ReadableLogViewTest;

TEST_F(LogViewAccessibleTest, IsAReadOnlyMultiLineTextThatLogViewsGive) {
  // Asks Qt and not the fixture's accessible_, so the installed factory is tested along with the
  // interface.
  QAccessibleInterface* found = QAccessible::queryAccessibleInterface(&view_);
  ASSERT_NE(found, nullptr);
  // textInterface() goes through interface_cast, so this fails if the text interface isn't given
  // there.
  ASSERT_NE(found->textInterface(), nullptr);
  EXPECT_EQ(found->role(), QAccessible::EditableText);
  EXPECT_TRUE(found->state().readOnly);
  EXPECT_TRUE(found->state().multiLine);
  EXPECT_FALSE(found->state().editable);
}

TEST_F(LogViewAccessibleTest, TextIsWhatCopyGivesCharacterByCharacter) {
  // The texts cover no text at all, a lone line break, endings with and without a break, a CR that
  // follows an LF, UTF-8 of several bytes, and bytes that aren't valid UTF-8. The literal is split
  // after \x9f because the "e" would otherwise be read as another hex digit of the escape.
  const std::vector<std::string> texts = {
      "",
      "a",
      "\r\n",
      "alpha\r\nbeta",
      "alpha\r\nbeta\r\n",
      "Gr\xc3\xbc\xc3\x9f"
      "e\r\n\r\n\xc3\x84rger\n\rx\ty",
      "ok\xff\xfe end\r\nsmile \xf0\x9f\x98\x80 done\r\n",
  };
  for (const std::string& text : texts) {
    view_.setText(text);
    const QString all = copied();
    const int count = accessible_.characterCount();
    // Stops the test on a wrong count, since the loop below takes its range from it.
    ASSERT_EQ(count, all.size()) << text;
    EXPECT_EQ(accessible_.text(0, count), all) << text;
    EXPECT_EQ(accessible_.text(0, -1), all) << "the whole text, " << text;
    // Steps by UTF-16 units: the smiley takes two, and each half is asked for alone and must match
    // the same half of the copied text.
    for (int offset = 0; offset < count; ++offset)
      EXPECT_EQ(accessible_.text(offset, offset + 1), all.mid(offset, 1)) << text;
  }
}

TEST_F(LogViewAccessibleTest, LinesRunFromLineStartToLineStart) {
  view_.setText(
      "alpha\r\n\r\nGr\xc3\xbc\xc3\x9f"
      "e\r\nlast");
  // "alpha\n" 0-6, "\n" 6-7, "Grüße\n" 7-13, "last" 13-17
  struct LineCase {
    int offset;
    int start, end;
    const char* line;
  };
  // Offset 5 is the first line's break and still belongs to that line; 17 is the end of the text,
  // after the last character, and belongs to the last line.
  const std::vector<LineCase> cases = {{0, 0, 6, "alpha\n"}, {5, 0, 6, "alpha\n"},
                                       {6, 6, 7, "\n"},      {9, 7, 13, "Grüße\n"},
                                       {16, 13, 17, "last"}, {17, 13, 17, "last"}};
  for (const LineCase& lineCase : cases) {
    // -1 is no valid answer, so an offset that was never written is noticed.
    int start = -1, end = -1;
    EXPECT_EQ(accessible_.textAtOffset(lineCase.offset, QAccessible::LineBoundary, &start, &end),
              QString::fromUtf8(lineCase.line))
        << "at " << lineCase.offset;
    EXPECT_EQ(start, lineCase.start) << "at " << lineCase.offset;
    EXPECT_EQ(end, lineCase.end) << "at " << lineCase.offset;
  }
  int start = -1, end = -1;
  // Offset 9 is in the line from 7 to 13, so the line before is the empty one from 6 to 7 and the
  // line after starts at 13.
  EXPECT_EQ(accessible_.textBeforeOffset(9, QAccessible::LineBoundary, &start, &end),
            QStringLiteral("\n"));
  EXPECT_EQ(accessible_.textAfterOffset(9, QAccessible::LineBoundary, &start, &end),
            QStringLiteral("last"));
  EXPECT_EQ(start, 13);
  // Offset 14 is in the last line and 3 in the first, so nothing comes after the one or before the
  // other.
  EXPECT_EQ(accessible_.textAfterOffset(14, QAccessible::LineBoundary, &start, &end), QString());
  EXPECT_EQ(accessible_.textBeforeOffset(3, QAccessible::LineBoundary, &start, &end), QString());
  EXPECT_EQ(accessible_.textAtOffset(8, QAccessible::CharBoundary, &start, &end),
            QStringLiteral("r"));
  EXPECT_EQ(accessible_.textAtOffset(15, QAccessible::WordBoundary, &start, &end),
            QStringLiteral("last"));
  // Offset 15 is the "s" of "last", so the character after it is the "t" at 16.
  EXPECT_EQ(accessible_.textAfterOffset(15, QAccessible::CharBoundary, &start, &end),
            QStringLiteral("t"));
}

TEST_F(LogViewAccessibleTest, LinesAreScreenLinesAndParagraphsTextLines) {
  QString wrapped = QStringLiteral("Anfang:");
  for (int word = 1; word <= 40; ++word)
    wrapped += QStringLiteral(" Wort%1").arg(word);
  view_.setText("erste\r\n" + wrapped.toStdString() + "\r\nletzte");
  // "erste" has five characters, and its CR LF counts as one.
  const int begin = 6;
  const int end = begin + static_cast<int>(wrapped.size()) + 1;  // with its line break
  int start = -1, stop = -1;
  EXPECT_EQ(accessible_.textAtOffset(begin + 20, QAccessible::ParagraphBoundary, &start, &stop),
            wrapped + u'\n');

  // The screen lines of the wrapped line follow each other without a gap, each on a row of its
  // own; Up and Down move by them.
  std::vector<std::pair<int, int>> lines;
  // Each step starts where the last screen line stopped. The two assertions show that there is no
  // gap, and that every step moves on, without which the loop wouldn't end.
  for (int at = begin; at < end; at = lines.back().second) {
    accessible_.textAtOffset(at, QAccessible::LineBoundary, &start, &stop);
    ASSERT_EQ(start, at);
    ASSERT_GT(stop, start);
    lines.emplace_back(start, stop);
  }
  // Three are needed because the checks at the end compare the second screen line with the first
  // and the third.
  ASSERT_GE(lines.size(), 3u) << "the line is to wrap at 400 px";
  EXPECT_EQ(lines.back().second, end);
  accessible_.setCursorPosition(begin);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto [from, to] = lines[i];
    const int row = accessible_.characterRect(from).top();
    // The last screen line ends with the line break at to - 1, so to - 2 is its last written
    // character; it must be on the same row as the first.
    EXPECT_EQ(accessible_.characterRect(to - 2).top(), row) << "screen line " << i;
    accessible_.textAtOffset(to - 1, QAccessible::LineBoundary, &start, &stop);
    EXPECT_EQ(start, from) << "screen line " << i;
    // The caret was set to the start of the first screen line, and each round ends with one Down,
    // so it must now be at the start of this one.
    EXPECT_EQ(accessible_.cursorPosition(), from) << "Down is to come to screen line " << i;
    QTest::keyClick(&view_, Qt::Key_Down);
  }
  // Asks from inside the second screen line, not its start, so that the search has to find the
  // line's bounds first.
  accessible_.textBeforeOffset(lines[1].first + 3, QAccessible::LineBoundary, &start, &stop);
  EXPECT_EQ(std::pair(start, stop), lines[0]);
  accessible_.textAfterOffset(lines[1].first + 3, QAccessible::LineBoundary, &start, &stop);
  EXPECT_EQ(std::pair(start, stop), lines[2]);
}

TEST_F(LogViewAccessibleTest, AWordTakesInTheSeparatorsAfterIt) {
  view_.setText(
      "2026-12-14 14:00:01 INFO Verbindung offen (Port 8080): ok, weiter.\r\n"
      "  (eingerückt) Grüße\r\n");
  const QString all = copied();
  // Each pair is a text to look for and the word expected at its place. Asking on a separator
  // gives the word before it: the ")" of "): " belongs to "8080): ". Only the blanks and bracket
  // that start the second line have no word before them and are a piece of their own.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"2026", "2026-"},       {"-12", "12-"},       {"14 ", "14 "},    {":00", "00:"},
      {"Verb", "Verbindung "}, {"(Port", "offen ("}, {"Port", "Port "}, {"): ", "8080): "},
      {"k, ", "ok, "},         {"r.", "weiter.\n"},  {"  (", "  ("},    {"Grüße", "Grüße\n"},
  };
  for (const auto& [at, word] : cases) {
    // The search finds the first occurrence, so a new case needs a text that doesn't appear
    // earlier in the log.
    const QString where = QString::fromUtf8(at);
    int offset = all.indexOf(where);
    ASSERT_GE(offset, 0) << at;
    // The place inside the piece that the case names: its first character that isn't a blank.
    if (where.startsWith(u'-') || where.startsWith(u':'))
      ++offset;
    int start = -1, end = -1;
    EXPECT_EQ(accessible_.textAtOffset(offset, QAccessible::WordBoundary, &start, &end),
              QString::fromUtf8(word))
        << "at " << at;
  }
}

TEST_F(LogViewAccessibleTest, CaretAndSelectionAreTheViewsInOffsets) {
  view_.setText("alpha\r\nbeta gamma\r\n");
  EXPECT_EQ(accessible_.selectionCount(), 0);
  // Selects backwards, from offset 8 (6 for the first line, plus 2) to 3: the range must come out
  // as 3 to 8, with the caret at 3.
  view_.setSelection({1, 2}, {0, 3});
  int start = -1, end = -1;
  ASSERT_EQ(accessible_.selectionCount(), 1);
  accessible_.selection(0, &start, &end);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 8);
  EXPECT_EQ(accessible_.cursorPosition(), 3);

  // A keyboard selection.
  QTest::keyClick(&view_, Qt::Key_Right, Qt::ShiftModifier);
  // The caret moved from 3 to 4 while the other end stayed at 8.
  accessible_.selection(0, &start, &end);
  EXPECT_EQ(accessible_.text(start, end), view_.selectedText());
  EXPECT_EQ(accessible_.cursorPosition(), 4);

  // Offsets 2 to 9 run across the line break at 5; the caret goes to 9, which is column 3 of the
  // second line.
  accessible_.setSelection(0, 2, 9);
  EXPECT_EQ(view_.selectedText(), QStringLiteral("pha\nbet"));
  EXPECT_EQ(view_.selection().cursor(), (TextPosition{1, 3}));
  accessible_.setCursorPosition(6);
  // Offset 6 comes after the first line's break, so it is the start of the second line and not the
  // end of the first.
  EXPECT_EQ(view_.selection().cursor(), (TextPosition{1, 0}));
  EXPECT_TRUE(view_.selection().empty());
  // The text has 6 + 10 + 1 = 17 characters, so this selects all of it with its last line break.
  accessible_.addSelection(0, 17);
  EXPECT_EQ(view_.selectedText(), QStringLiteral("alpha\nbeta gamma\n"));
  accessible_.removeSelection(0);
  EXPECT_EQ(accessible_.selectionCount(), 0);
}

TEST_F(LogViewAccessibleTest, CharacterBoxesAndPointsMeet) {
  view_.setText("alpha\r\nbeta gamma\r\n");
  for (const int offset : {0, 3, 6, 10}) {
    const QRect box = accessible_.characterRect(offset);
    EXPECT_GT(box.width(), 1) << offset;
    // The point is one pixel in from the left edge and at half height, which is inside the box
    // because it is wider than 1. Mapping the box to the screen and the point back must lead to
    // the same offset.
    EXPECT_EQ(accessible_.offsetAtPoint(box.topLeft() + QPoint(1, box.height() / 2)), offset);
  }
  EXPECT_GT(accessible_.characterRect(6).top(), accessible_.characterRect(0).top());
}

}  // namespace
