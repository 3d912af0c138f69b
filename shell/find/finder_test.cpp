#include "shell/find/finder.h"

#include <string>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "shell/find/find_field.h"
#include "shell/text_area/testing/standalone_log_view.h"

// The field and the finder over a view, as the window has them: typing finds the newest match
// above the caret, Enter and F3 go older, Shift with them newer, each going round once at an end
// and saying so ("vom Ende an" going older, "vom Anfang an" going newer); the match is selected (a
// copy gives it), and a text changed under a search is searched again.

namespace {

class FinderThreadsTest : public testing::Test {
 protected:
  FinderThreadsTest() {
    view_.resize(400, 200);
    view_.show();
    field_.show();
    finder_.serve(field_);
  }

  /// Runs events until the search has ended; false after 10 s.
  bool settle() {
    QElapsedTimer waited;
    waited.start();
    do
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (finder_.searching() && waited.elapsed() < 10000);
    return !finder_.searching();
  }
  void type(const QString& text) {
    QTest::keyClicks(&field_, text);
    ASSERT_TRUE(settle());
  }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&field_, key, modifiers);
    ASSERT_TRUE(settle());
  }
  /// The line of the selection and the text selected.
  std::pair<std::size_t, QString> selected() const {
    return {view_.selection().cursor().line, view_.selectedText()};
  }

  StandaloneLogView view_;
  FindField field_;
  Finder finder_{view_, view_.logText()};
};

// Lines 0 to 5; the caret, as a new text puts it, stands at the start of the last line.
const char* const Log =
    "0 error one\n"
    "1 nothing\n"
    "2 Error two ERROR\n"
    "3 nothing\n"
    "4 error three\n"
    "5 last\n";

TEST_F(FinderThreadsTest, TypingFindsTheNewestMatchAboveTheCaretAndTheKeysStep) {
  view_.setText(Log);
  finder_.begin();
  type(u"error"_qs);
  EXPECT_EQ(selected(), std::pair(std::size_t{4}, u"error"_qs));
  EXPECT_EQ(field_.status(), u"4 von 4"_qs);
  view_.copy();
  EXPECT_EQ(QApplication::clipboard()->text(), u"error"_qs);

  press(Qt::Key_Return);
  EXPECT_EQ(selected(), std::pair(std::size_t{2}, u"ERROR"_qs));
  EXPECT_EQ(field_.status(), u"3 von 4"_qs);
  press(Qt::Key_F3);
  EXPECT_EQ(selected(), std::pair(std::size_t{2}, u"Error"_qs));
  EXPECT_EQ(field_.status(), u"2 von 4"_qs);
  press(Qt::Key_Enter);
  EXPECT_EQ(selected(), std::pair(std::size_t{0}, u"error"_qs));
  EXPECT_EQ(field_.status(), u"1 von 4"_qs);
  // Past the oldest match: round to the newest, and said so.
  press(Qt::Key_F3);
  EXPECT_EQ(selected(), std::pair(std::size_t{4}, u"error"_qs));
  EXPECT_EQ(field_.status(), u"4 von 4, vom Ende an weitergesucht"_qs);

  press(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(selected(), std::pair(std::size_t{0}, u"error"_qs));
  EXPECT_EQ(field_.status(), u"1 von 4, vom Anfang an weitergesucht"_qs);
  press(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(selected(), std::pair(std::size_t{2}, u"Error"_qs));
  EXPECT_EQ(field_.status(), u"2 von 4"_qs);
}

// Every match on screen is marked under the text, the one shown selected besides; none once the
// query is gone.
TEST_F(FinderThreadsTest, MarksTheMatchesOnScreen) {
  view_.setText(Log);
  view_.scrollLines(-10);
  finder_.begin();
  type(u"error"_qs);
  const auto markedShare = [&](TextPosition begin, TextPosition end) {
    const QRect span =
        view_.characterRect(begin).united(view_.characterRect(end).adjusted(-1, 0, -1, 0));
    const QImage image = view_.viewport()->grab().toImage();
    int marked = 0;
    for (int y = span.top(); y <= span.bottom(); ++y)
      for (int x = span.left(); x < span.right(); ++x)
        marked += image.pixelColor(x, y) == Finder::MarkColour;
    return static_cast<double>(marked) / (span.width() * span.height());
  };
  EXPECT_GT(markedShare({0, 2}, {0, 7}), 0.5);
  EXPECT_GT(markedShare({2, 12}, {2, 17}), 0.5);
  EXPECT_EQ(markedShare({1, 2}, {1, 9}), 0.0) << "a line without a match";
  QTest::keyClick(&field_, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&field_, Qt::Key_Backspace);
  QCoreApplication::processEvents();
  EXPECT_EQ(markedShare({0, 2}, {0, 7}), 0.0);
}

TEST_F(FinderThreadsTest, ACapitalMakesCaseCountAndNothingFoundIsSaid) {
  view_.setText(Log);
  finder_.begin();
  type(u"ERR"_qs);
  EXPECT_EQ(selected(), std::pair(std::size_t{2}, u"ERR"_qs));
  EXPECT_EQ(field_.status(), u"1 von 1"_qs);
  type(u"x"_qs);
  EXPECT_EQ(field_.status(), u"nicht gefunden"_qs);
  QTest::keyClick(&field_, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&field_, Qt::Key_Backspace);
  EXPECT_EQ(field_.status(), QString());
  EXPECT_FALSE(finder_.searching());
}

TEST_F(FinderThreadsTest, EscAsksToClose) {
  QSignalSpy closing(&field_, &FindField::closeAsked);
  QTest::keyClick(&field_, Qt::Key_Escape);
  EXPECT_EQ(closing.count(), 1);
}

std::string manyLines(std::size_t lines, const std::string& word) {
  std::string bytes;
  for (std::size_t line = 0; line < lines; ++line)
    bytes += "line " + std::to_string(line) + (line % 10 == 0 ? " " + word : "") + "\n";
  return bytes;
}

TEST_F(FinderThreadsTest, ATextChangedUnderASearchIsSearchedAgain) {
  view_.setText(manyLines(300000, "alt"));
  finder_.begin();
  QTest::keyClicks(&field_, u"alt"_qs);
  // Most likely while the search still runs; whenever it is, what is counted is the new text's.
  view_.setText(manyLines(300000, "neu") + "alt\n");
  ASSERT_TRUE(settle());
  EXPECT_EQ(field_.status(), u"1 von 1"_qs);
  EXPECT_EQ(selected(), std::pair(std::size_t{300000}, u"alt"_qs));
}

}  // namespace
