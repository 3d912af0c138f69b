#include "shell/find/finder.h"

#include <string>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/testing/temporary_directory.h"
#include "shell/find/find_field.h"
#include "shell/find/match_marks.h"
#include "shell/find/testing/reference_search.h"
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

// A match in the last line itself, right of where a new text puts the caret, is the newest: found
// first, not by going round.
TEST_F(FinderThreadsTest, FromTheCaretANewTextPutsTheLastLineIsSearchedFirst) {
  view_.setText("0 error\n1 nothing\n2 last error\n");
  finder_.begin();
  type(u"error"_qs);
  EXPECT_EQ(selected(), std::pair(std::size_t{2}, u"error"_qs));
  EXPECT_EQ(field_.status(), u"2 von 2"_qs);
  press(Qt::Key_F3);
  EXPECT_EQ(selected(), std::pair(std::size_t{0}, u"error"_qs));
  EXPECT_EQ(field_.status(), u"1 von 2"_qs);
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
        marked += image.pixelColor(x, y) == MarkColour;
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

// While the field is open the view holds, and the log goes on growing under it: after every
// change the count and the number of the match shown are what a whole search of the new text
// from that match gives, whether the change only appended (a count of the new lines), ended the
// line that holds the match, or rewrote the text.
class FinderFollowsThreadsTest : public FinderThreadsTest {
 protected:
  void read(const std::string& content) {
    content_ = content;
    const std::string path = directory_.write("app.log", content_);
    view_.readLines(*files_.open(path), std::uint64_t{1} << 30);
    ASSERT_TRUE(settle());
  }
  void append(const std::string& bytes) { read(content_ + bytes); }
  /// The status and the selection a whole search from the match shown would give.
  void expectAsAWholeSearch(const QString& typed) {
    const std::vector<ReferenceMatch> matches = referenceSearch(view_.logText(), typed);
    if (!finder_.shown()) {
      EXPECT_TRUE(matches.empty());
      EXPECT_EQ(field_.status(), u"nicht gefunden"_qs);
      return;
    }
    const FoundMatch& shown = *finder_.shown();
    const auto whole =
        referenceMatchFrom(matches, {shown.line, shown.begin}, FindDirection::Older, true);
    ASSERT_TRUE(whole);
    EXPECT_EQ(std::pair(shown.line, shown.begin), std::pair(whole->line, whole->begin));
    EXPECT_EQ(field_.status(),
              germanCount(whole->number) + u" von "_qs + germanCount(matches.size()));
    EXPECT_EQ(view_.selection().cursor().line, shown.line);
    EXPECT_EQ(view_.selectedText(),
              decodedLine(view_.logText(), shown.line).mid(shown.begin, shown.end - shown.begin));
  }

  const platform::testing::TemporaryDirectory directory_;
  const platform::RealFileSystem files_;
  std::string content_;
};

TEST_F(FinderFollowsThreadsTest, TheCountAndTheMatchShownFollowTheLog) {
  // Lines enough for several chunks of a search, so that an append changes only the last.
  read(manyLines(10000, "error"));
  view_.holdView(true);
  view_.scrollLines(-5000);
  finder_.begin();
  type(u"error"_qs);
  press(Qt::Key_F3);
  expectAsAWholeSearch(u"error"_qs);
  const std::optional<FoundMatch> first = finder_.shown();
  ASSERT_TRUE(first);

  struct Step {
    const char* what;
    std::string bytes;
  };
  for (const Step& step : std::initializer_list<Step>{{"matches appended", "a error\nb error\n"},
                                                      {"none appended", "c\nd\n"},
                                                      {"an open line", "e err"},
                                                      {"which an append ends", "or error\n"},
                                                      {"and more matches", "f error error\n"}}) {
    SCOPED_TRACE(step.what);
    append(step.bytes);
    expectAsAWholeSearch(u"error"_qs);
    EXPECT_EQ(finder_.shown(), first) << "the match shown stays, and its number";
  }

  // A match shown in the line the change begins with is looked for again: here it has gone.
  for (int step = 0; step < 20 && finder_.shown()->line + 1 < view_.logText().lineCount(); ++step)
    press(Qt::Key_F3, Qt::ShiftModifier);
  ASSERT_EQ(finder_.shown()->line, view_.logText().lineCount() - 1);
  read(content_.substr(0, content_.size() - std::string_view("ror error\n").size()) + "rand\n");
  expectAsAWholeSearch(u"error"_qs);

  // A rewrite is searched whole, from the match shown while it is there.
  read(manyLines(20, "error"));
  expectAsAWholeSearch(u"error"_qs);
}

TEST_F(FinderFollowsThreadsTest, AMatchInTheNewLinesIsShownWhereNoneWasFound) {
  read(manyLines(10000, "error"));
  view_.holdView(true);
  finder_.begin();
  type(u"warn"_qs);
  EXPECT_EQ(field_.status(), u"nicht gefunden"_qs);
  append("nothing\n");
  expectAsAWholeSearch(u"warn"_qs);
  append("a warning\n");
  ASSERT_TRUE(finder_.shown());
  EXPECT_EQ(finder_.shown()->line, 10001u);
  expectAsAWholeSearch(u"warn"_qs);
}

// The same text read again under a search (the forced re-read) lets it go on, and it ends as a
// whole search does, said once; a text changed under it is searched anew.
TEST_F(FinderFollowsThreadsTest, ASearchGoesOnOverARereadOfTheSameText) {
  read(manyLines(300000, "error"));
  view_.holdView(true);
  finder_.begin();
  QSignalSpy said(&finder_, &Finder::concluded);
  QTest::keyClicks(&field_, u"error"_qs);
  const std::string content = content_;
  // Most likely while the search still runs; whenever it is, the end is the whole search's.
  const std::string path = directory_.write("app.log", content);
  view_.readLines(*files_.open(path), std::uint64_t{1} << 30);
  ASSERT_TRUE(settle());
  expectAsAWholeSearch(u"error"_qs);
  EXPECT_EQ(said.count(), 1);
  EXPECT_EQ(said.last().at(0).toString().left(16), u"30.000 von 30.00"_qs);
}

// A screen reader is told what each search the user asked for ended with, the status and the
// match's line (only the match, from a long line), and not what a search made again after an
// append finds.
TEST_F(FinderFollowsThreadsTest, SaysWhatASearchAskedForFoundAndNotWhatFollowing) {
  read("0 error one\n1 " + std::string(Finder::SaidLineLimit, 'x') + " needle\n2 error two\n");
  view_.holdView(true);
  finder_.begin();
  QSignalSpy said(&finder_, &Finder::concluded);
  type(u"error"_qs);
  ASSERT_FALSE(said.isEmpty());
  EXPECT_EQ(said.last().at(0).toString(), u"2 von 2: 2 error two"_qs);
  press(Qt::Key_F3);
  EXPECT_EQ(said.last().at(0).toString(), u"1 von 2: 0 error one"_qs);

  const qsizetype before = said.count();
  append("3 error three\n");
  EXPECT_EQ(field_.status(), u"1 von 3"_qs);
  append("4 nothing\n");
  EXPECT_EQ(said.count(), before);

  QTest::keyClick(&field_, Qt::Key_A, Qt::ControlModifier);
  type(u"needle"_qs);
  EXPECT_EQ(said.last().at(0).toString(), u"1 von 1: needle"_qs);
  type(u"s"_qs);
  EXPECT_EQ(said.last().at(0).toString(), u"nicht gefunden"_qs);
}

}  // namespace
