#include "shell/text_area/memo.h"

#include <functional>
#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/exception.h"
#include "platform/testing/string_file.h"
#include "shell/text_area/accessibility/log_view_accessible.h"
#include "shell/text_area/accessibility/log_view_events.h"
#include "shell/text_area/accessibility/screen_reader_text.h"
#include "shell/text_area/log_view.h"

namespace {

// Gives the text area the lines of a file that holds `bytes`.
void setLines(Memo& memo, const std::string& bytes) {
  platform::testing::StringFile file(bytes);
  memo.setLinesText(file);
}

const QColor Navy(0, 0, 128);
// Rows of the first line of text, inside the border; with 13 px characters it ends well before
// the bottom row given here, and the second line starts after it.
constexpr int FirstLineTop = 3;
constexpr int FirstLineBottom = 20;

// A text area as the window has it: 793 x 481, white Verdana 13 px on navy, shown and active.
class MemoTest : public testing::Test {
 protected:
  MemoTest() {
    QPalette palette = memo_.palette();
    palette.setColor(QPalette::Base, Navy);
    palette.setColor(QPalette::Text, Qt::white);
    memo_.setPalette(palette);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    memo_.setFont(font);
    memo_.resize(793, 481);
    memo_.show();
    memo_.activateWindow();
    memo_.setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&memo_));
  }

  // What the user sees right now.
  QImage screen() { return memo_.grab().toImage(); }

  // Whether every pixel in the rows [top, bottom) of the text's column range is navy.
  static bool rowsAreNavy(const QImage& image, int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
      for (int x = 20; x < 700; ++x) {
        if (QColor(image.pixel(x, y)) != Navy) {
          return false;
        }
      }
    }
    return true;
  }

  // Keys go where the user's keys would go: to the widget that has the focus.
  static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, key, modifiers);
  }

  static std::string numberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
      text += "Zeile " + std::to_string(i) + "\r\n";
    }
    return text;
  }

  Memo memo_;
};

struct LineCountCase {
  const char* text;
  int displayLines;
};

class MemoLineCountTest : public MemoTest, public testing::WithParamInterface<LineCountCase> {};

TEST_P(MemoLineCountTest, CountsLinesLessATrailingEmptyOne) {
  memo_.setText(GetParam().text);
  EXPECT_EQ(memo_.lineCount(), GetParam().displayLines);
}

INSTANTIATE_TEST_SUITE_P(Texts, MemoLineCountTest,
                         testing::Values(LineCountCase{"", 0}, LineCountCase{"eins", 1},
                                         LineCountCase{"eins\r\n", 1},
                                         LineCountCase{"eins\r\nzwei", 2},
                                         LineCountCase{"eins\r\n\r\n", 2}, LineCountCase{"\r\n", 1},
                                         LineCountCase{"eins\r\n\r\nzwei\r\n", 3}));

TEST_F(MemoTest, ALongLineWrapsIntoSeveralDisplayLinesAndNeverScrollsSideways) {
  std::string longLine;
  for (int i = 0; i < 400; ++i) {
    longLine += "Wort" + std::to_string(i) + ' ';
  }
  memo_.setText("kurz\r\n" + longLine + "\r\nkurz\r\n");

  // The line can't take fewer rows than its width needs across the whole area, nor many more.
  const int width = QFontMetrics(memo_.font()).horizontalAdvance(QString::fromStdString(longLine));
  const int fewestRows = width / 793 + 1;
  EXPECT_GE(memo_.lineCount(), 2 + fewestRows);
  EXPECT_LE(memo_.lineCount(), 2 + 2 * fewestRows);
  EXPECT_EQ(memo_.horizontalScrollMaximum(), 0);
}

TEST_F(MemoTest, ScrollsUntilTheLastLineStandsAtTheTopAndBackToTheFirst) {
  // A final CR LF adds an empty display line, which doesn't count but can still be scrolled to.
  for (const bool endsWithLineBreak : {false, true}) {
    SCOPED_TRACE(endsWithLineBreak ? "text ends with CR LF" : "text ends in its last line");
    std::string text = numberedLines(100);
    if (!endsWithLineBreak) {
      text.resize(text.size() - 2);
    }
    memo_.setText(text);
    const int lines = memo_.lineCount();
    ASSERT_EQ(lines, 100);

    memo_.scrollLines(lines - 1);
    EXPECT_EQ(memo_.firstVisibleLine(), 99);
    // One line of text at the top, the rest of the view empty navy.
    const QImage shown = screen();
    EXPECT_FALSE(rowsAreNavy(shown, FirstLineTop, FirstLineBottom));
    EXPECT_TRUE(rowsAreNavy(shown, FirstLineBottom, 440));

    memo_.scrollLines(50);
    const int lastDisplayLine = endsWithLineBreak ? 100 : 99;
    EXPECT_EQ(memo_.firstVisibleLine(), lastDisplayLine) << "scrolled past the last line";
    EXPECT_EQ(memo_.verticalScrollValue(), memo_.verticalScrollMaximum());

    memo_.scrollLines(-lines - 10);
    EXPECT_EQ(memo_.firstVisibleLine(), 0);
    EXPECT_EQ(memo_.verticalScrollValue(), 0);
    EXPECT_FALSE(rowsAreNavy(screen(), FirstLineBottom, 440)) << "the first lines fill the view";
  }
}

TEST_F(MemoTest, ScrollingAWrappedTextCountsDisplayLines) {
  const std::string longLine(3000, 'x');
  memo_.setText("erste\r\n" + longLine + "\r\nletzte\r\n");
  const int lines = memo_.lineCount();
  ASSERT_GT(lines, 4);

  memo_.scrollLines(lines - 1);
  EXPECT_EQ(memo_.firstVisibleLine(), lines - 1);
  EXPECT_TRUE(rowsAreNavy(screen(), FirstLineBottom, 440)) << "only \"letzte\" is left in view";
}

TEST_F(MemoTest, AnEmptyTextHasNothingToScroll) {
  memo_.setText("");
  memo_.scrollLines(memo_.lineCount() - 1);
  EXPECT_EQ(memo_.firstVisibleLine(), 0);
  EXPECT_TRUE(rowsAreNavy(screen(), FirstLineTop, 440));
}

TEST_F(MemoTest, NewTextIsShownFromTheTop) {
  memo_.setText(numberedLines(100));
  memo_.scrollLines(60);
  memo_.setText(numberedLines(90));
  EXPECT_EQ(memo_.firstVisibleLine(), 0);
}

// Counts paint events of the text area and everything in it.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget& widget) {
    widget.installEventFilter(this);
    for (QWidget* child : widget.findChildren<QWidget*>()) {
      child->installEventFilter(this);
    }
  }
  int count() const { return count_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++count_;
    }
    return false;
  }

 private:
  int count_ = 0;
};

TEST_F(MemoTest, BatchUpdateHoldsBackPaintingUntilTheOutermostEnd) {
  memo_.setText("vorher");
  QApplication::processEvents();
  PaintCounter paints(memo_);

  memo_.beginUpdate();
  memo_.beginUpdate();
  memo_.clear();
  setLines(memo_, numberedLines(200));
  memo_.scrollLines(199);
  memo_.repaintNow();
  QApplication::processEvents();
  memo_.endUpdate();
  QApplication::processEvents();
  EXPECT_EQ(paints.count(), 0) << "painted while a batch update was open";
  EXPECT_EQ(memo_.updateDepth(), 1);

  memo_.endUpdate();
  EXPECT_GT(paints.count(), 0) << "not painted at once when the batch update ended";
  EXPECT_EQ(memo_.updateDepth(), 0);
  EXPECT_TRUE(rowsAreNavy(screen(), FirstLineBottom, 440)) << "shows the end of the new text";
}

TEST_F(MemoTest, RepaintNowPaintsBeforeReturning) {
  memo_.setText("Text");
  QApplication::processEvents();
  PaintCounter paints(memo_);
  memo_.repaintNow();
  EXPECT_GT(paints.count(), 0);
}

TEST_F(MemoTest, SettingTheSameTextAgainChangesNothing) {
  memo_.setText(numberedLines(100));
  memo_.scrollLines(40);
  QApplication::processEvents();
  PaintCounter paints(memo_);

  memo_.setText(numberedLines(100));
  setLines(memo_, numberedLines(100));
  setLines(memo_, numberedLines(100));
  QApplication::processEvents();

  EXPECT_EQ(memo_.firstVisibleLine(), 40);
  EXPECT_EQ(paints.count(), 0);
}

TEST_F(MemoTest, TextComesBackAsItWasSetEvenWhereItDoesNotDecode) {
  const std::string bytes = "gut\r\n\xff\xfe kaputt\r\nauch gut";
  memo_.setText(bytes);
  EXPECT_EQ(memo_.text(), bytes);
  EXPECT_EQ(memo_.lineCount(), 3);

  // On screen the bytes that aren't UTF-8 stand for their Windows-1252 characters; the line stays.
  press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(memo_.selectedText(), "gut\r\n\u00FF\u00FE kaputt\r\nauch gut");
  // So does the editor face, and copying it gives those characters as UTF-8.
  memo_.setReadOnly(false);
  QApplication::processEvents();
  ASSERT_FALSE(memo_.showsLogView());
  press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(memo_.selectedText(), "gut\r\n\u00FF\u00FE kaputt\r\nauch gut");
}

TEST_F(MemoTest, ShowsUtf8TextDecoded) {
  memo_.setText("Größe: 5 µm\r\nÄnderung");
  press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(memo_.selectedText(), "Größe: 5 µm\r\nÄnderung");
}

// Where lines end is tested case by case with the text (text/log_text_test.cpp); here, that the
// text area's lines follow the rule.
TEST_F(MemoTest, SetLinesTextEndsEveryLineWithCrLf) {
  setLines(memo_, "a\r\n\nb\r");
  EXPECT_EQ(memo_.text(), "a\r\n\r\nb\r\n");
}

TEST_F(MemoTest, ReadOnlyStillSelectsAndCopies) {
  setLines(memo_, "erste Zeile\nzweite Zeile\n");
  memo_.setReadOnly(true);
  EXPECT_TRUE(memo_.isReadOnly());

  press(Qt::Key_X);
  press(Qt::Key_Delete);
  EXPECT_EQ(memo_.text(), "erste Zeile\r\nzweite Zeile\r\n") << "typing changed read-only text";

  // The keyboard still moves the caret and selects.
  press(Qt::Key_Home, Qt::ControlModifier);
  press(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(memo_.selectedText(), "erste Zeile");

  QApplication::clipboard()->clear();
  press(Qt::Key_A, Qt::ControlModifier);
  press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(memo_.selectedText(), "erste Zeile\r\nzweite Zeile\r\n");
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("erste Zeile\nzweite Zeile\n"));

  // The program's own changes still apply.
  setLines(memo_, "neu");
  EXPECT_EQ(memo_.text(), "neu\r\n");
}

TEST_F(MemoTest, TypingChangesTheTextWhileItIsWritable) {
  EXPECT_FALSE(memo_.isReadOnly()) << "a new text area is writable";
  memo_.setText("Memo1");
  press(Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), "!");
  press(Qt::Key_Return);
  QTest::keyClicks(QApplication::focusWidget(), "ok");
  EXPECT_EQ(memo_.text(), "Memo1!\r\nok");
  EXPECT_EQ(memo_.lineCount(), 2);

  // Setting the text it held before the typing still replaces what was typed.
  memo_.setText("Memo1");
  EXPECT_EQ(memo_.text(), "Memo1");

  memo_.setReadOnly(true);
  memo_.setReadOnly(false);
  QTest::keyClicks(QApplication::focusWidget(), "abc");
  EXPECT_THAT(memo_.text(), testing::HasSubstr("abc"));
}

// What a reload does to the text area, in the order the watcher does it.
void reload(Memo& memo, const std::string& text) {
  memo.beginUpdate();
  memo.setReadOnly(false);
  memo.clear();
  setLines(memo, text);
  memo.setReadOnly(true);
  memo.scrollLines(memo.lineCount() - 1);
  memo.endUpdate();
}

// A file that says how much it stores and, while it is read, notes the pointer shown.
class PointerWatchingFile : public platform::testing::StringFile {
 public:
  PointerWatchingFile(std::string content, std::uint64_t stored)
      : StringFile(std::move(content)), stored_(stored) {}
  std::uint64_t bytesBeforeHole() const override { return stored_; }
  void read(platform::ContentSink& sink) override {
    const QCursor* shown = QGuiApplication::overrideCursor();
    busyWhileRead = shown != nullptr && shown->shape() == Qt::BusyCursor;
    if (whileRead)
      whileRead();
    StringFile::read(sink);
  }
  bool busyWhileRead = false;
  std::function<void()> whileRead;

 private:
  std::uint64_t stored_;
};

// A read this big takes its pages on a thread of its own.
using MemoThreadsTest = MemoTest;

TEST_F(MemoThreadsTest, OnlyAReadThatTakesSecondsShowsTheBusyPointer) {
  reload(memo_, numberedLines(20));
  PointerWatchingFile ordinary(numberedLines(30), 30 * 10);
  memo_.setLinesText(ordinary);
  EXPECT_FALSE(ordinary.busyWhileRead);

  // Half a gigabyte to put into fresh memory: the first read of a big log.
  PointerWatchingFile big(numberedLines(40), std::uint64_t{512} << 20);
  // Showing the pointer must not run the event loop inside the reload: input would be handled
  // against the old text.
  bool dispatched = false;
  QMetaObject::invokeMethod(
      &memo_, [&] { dispatched = true; }, Qt::QueuedConnection);
  big.whileRead = [&] { EXPECT_FALSE(dispatched) << "events ran while the pointer was shown"; };
  memo_.setLinesText(big);
  EXPECT_TRUE(big.busyWhileRead);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy pointer stayed";
  QApplication::processEvents();
  EXPECT_TRUE(dispatched);
}

TEST_F(MemoTest, ReloadsShowTheLogViewAndNeverHandTheTextToTheEditor) {
  reload(memo_, numberedLines(50));
  EXPECT_TRUE(memo_.showsLogView());
  reload(memo_, numberedLines(60));
  QApplication::processEvents();
  EXPECT_TRUE(memo_.showsLogView()) << "the writable spell inside the reload reached the screen";
  EXPECT_EQ(memo_.text(), numberedLines(60));
  EXPECT_EQ(memo_.firstVisibleLine(), 59);

  // A reload that fails ends the batch while still writable, then turns read-only.
  memo_.beginUpdate();
  memo_.setReadOnly(false);
  memo_.endUpdate();
  memo_.setReadOnly(true);
  memo_.setText("Fehler -> kaputt");
  QApplication::processEvents();
  EXPECT_TRUE(memo_.showsLogView());
  EXPECT_EQ(memo_.text(), "Fehler -> kaputt");
  EXPECT_EQ(memo_.lineCount(), 1);
}

TEST_F(MemoTest, AReloadOfAFileTruncatedToEmptyLeavesNothingToScroll) {
  reload(memo_, numberedLines(100));
  ASSERT_EQ(memo_.verticalScrollMaximum(), 99);
  reload(memo_, "");
  EXPECT_EQ(memo_.lineCount(), 0);
  EXPECT_EQ(memo_.verticalScrollMaximum(), 0);
  memo_.scrollLines(5);
  EXPECT_EQ(memo_.firstVisibleLine(), 0);
}

TEST_F(MemoTest, ReloadsBringLineBreaksToCrLfInTheNewPartAndAfterATextSetAsItStands) {
  struct Step {
    bool asLines;  // a reload's setLinesText, else setText (the error line)
    std::string given;
    std::string shown;
  };
  // Each step goes on from what the one before left.
  const std::vector<Step> steps = {
      {true, "a\r\nb\r\n", "a\r\nb\r\n"},
      {true, "a\r\nb\r\nc\nd\re", "a\r\nb\r\nc\r\nd\r\ne\r\n"},
      {true, "a\r\nb\r\nc\r\nd\r\ne\r", "a\r\nb\r\nc\r\nd\r\ne\r\n"},
      {false, "x\ny", "x\ny"},
      {true, "x\ny", "x\r\ny\r\n"},
      {false, "x\ny", "x\ny"},
      {true, "x\nyz\r\n", "x\r\nyz\r\n"},
  };
  for (const Step& step : steps) {
    if (step.asLines)
      reload(memo_, step.given);
    else
      memo_.setText(step.given);
    EXPECT_TRUE(memo_.showsLogView());
    EXPECT_EQ(memo_.text(), step.shown) << testing::PrintToString(step.given);
  }
}

TEST_F(MemoTest, AReloadLooksTheSameAsAFreshFillWhetherTheTextGrewStayedOrChanged) {
  const std::string grown =
      numberedLines(80) + "eine neue Zeile, lang genug, um umzubrechen: " + std::string(150, 'w') +
      "\r\nletzte\r\n";
  Memo fresh;
  fresh.setPalette(memo_.palette());
  fresh.setFont(memo_.font());
  fresh.resize(memo_.size());
  fresh.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
  reload(fresh, grown);
  // The keys below are for the text area under test.
  memo_.activateWindow();
  memo_.setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&memo_));

  for (const std::string& before : {numberedLines(80), grown, numberedLines(30) + "anders\r\n"}) {
    memo_.setFocus();
    reload(memo_, before);
    // The user scrolled up and selected something in between.
    memo_.scrollLines(-20);
    press(Qt::Key_A, Qt::ControlModifier);
    reload(memo_, grown);
    QApplication::processEvents();
    EXPECT_EQ(memo_.selectedText(), "") << "the selection survived the reload";
    EXPECT_EQ(memo_.firstVisibleLine(), fresh.firstVisibleLine());
    EXPECT_EQ(memo_.verticalScrollMaximum(), fresh.verticalScrollMaximum());
    // The caret, which shows only with the focus, is compared by the keys below.
    memo_.clearFocus();
    EXPECT_EQ(screen(), fresh.grab().toImage());
    memo_.setFocus();
    // Every reload puts the caret on the last line, where the view stands, also when the text
    // stayed (select-all had put it at the very end).
    press(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(memo_.selectedText(), "letzte");
  }
}

// Everything the text area tells screen readers.
int toldEvents = 0;
void countTold(QAccessibleEvent*) {
  ++toldEvents;
}

TEST_F(MemoTest, TheCaretGoesToTheNewestLineAtEveryReloadButOnlyAChangeIsTold) {
  std::string longest = "die neueste Zeile:";
  for (int word = 1; word <= 60; ++word)
    longest += " Wort" + std::to_string(word);
  const std::string log = numberedLines(50) + longest + "\r\n";
  const std::unique_ptr<ScreenReaderText> readable = makeReadable(memo_.logView());
  // The first reload fills the log view while it is still hidden behind the editor.
  reload(memo_, log);
  const int top = memo_.firstVisibleLine();
  ASSERT_GT(top, 50) << "the newest line is to wrap";
  // The caret stands on the newest line's last screen line, at the top of the view: the keys go
  // on from there.
  press(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_THAT(memo_.selectedText(), testing::EndsWith(" Wort60"));
  EXPECT_THAT(memo_.selectedText(), testing::Not(testing::HasSubstr("Wort1 ")));
  press(Qt::Key_Up);
  EXPECT_EQ(memo_.firstVisibleLine(), top - 1) << "the first key threw the view elsewhere";

  // A client reads the text; then the same text comes again.
  auto* view = memo_.findChild<LogView*>();
  ASSERT_NE(view, nullptr);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(accessible, nullptr);
  ASSERT_GT(accessible->textInterface()->characterCount(), 0);
  press(Qt::Key_Home, Qt::ControlModifier);
  LogViewEvents::setEventSink(countTold);
  toldEvents = 0;
  reload(memo_, log);
  LogViewEvents::setEventSink(nullptr);
  EXPECT_EQ(toldEvents, 0) << "a reload of the same text told a screen reader something";
  EXPECT_EQ(memo_.firstVisibleLine(), top) << "the view is to jump to the last line all the same";
  // The keys go on from the newest line, where the view stands, not from where the caret was.
  press(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_THAT(memo_.selectedText(), testing::EndsWith(" Wort60"));
  press(Qt::Key_Up);
  EXPECT_EQ(memo_.firstVisibleLine(), top - 1) << "the first key threw the view elsewhere";
}

// A reload repaints at the end of its batch and right after it: the second paints nothing that
// the first didn't, until an event may have changed what is shown.
TEST_F(MemoTest, ARepaintRightAfterTheBatchsEndPaintsNothingMore) {
  reload(memo_, numberedLines(200));
  QApplication::processEvents();
  PaintCounter paints(memo_);
  memo_.beginUpdate();
  setLines(memo_, numberedLines(201));
  memo_.endUpdate();
  const int painted = paints.count();
  ASSERT_GT(painted, 0);
  memo_.repaintNow();
  EXPECT_EQ(paints.count(), painted);

  QApplication::processEvents();
  const int afterEvents = paints.count();
  memo_.repaintNow();
  EXPECT_GT(paints.count(), afterEvents) << "not painted after events ran";
}

TEST_F(MemoTest, TurningWritableOutsideABatchBringsTheEditorBackWithTheText) {
  reload(memo_, "gelesen\r\n");
  memo_.setReadOnly(false);
  EXPECT_FALSE(memo_.showsLogView());
  EXPECT_EQ(memo_.text(), "gelesen\r\n");
  press(Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), "dazu");
  EXPECT_EQ(memo_.text(), "gelesen\r\ndazu");
}

// Counts the modal boxes that open while it lives, closing each.
class BoxCounter {
 public:
  BoxCounter() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        ++boxes;
        box->accept();
      }
    });
    poll_.start(10);
  }
  int boxes = 0;

 private:
  QTimer poll_;
};

// The watcher's reload, with its handling of errors: the error line in place of the text.
std::string reloadShowingErrors(Memo& memo, const std::string& text) {
  try {
    reload(memo, text);
    return {};
  } catch (const platform::Exception& error) {
    memo.endUpdate();
    memo.setReadOnly(true);
    memo.setText(std::string("Fehler -> ") + error.what());
    return error.what();
  }
}

// A text area refuses a text once, in the reload that gave it, and drops it then: neither the
// repaint at the end of the batch nor the resize when the view is shown counts it again, so no
// error box opens over the error line. The limit is small here; the window's is what an int holds.
TEST(MemoCapacityTest, ARefusedTextLeavesTheErrorLineAloneWithoutBoxes) {
  constexpr int Limit = 10;
  std::string longLine;
  while (longLine.size() < 1'500)
    longLine += "wort ";
  const std::string wrapsPastTheLimit = longLine + "\r\n" + longLine + "\r\n";
  std::string manyLines;
  for (int i = 0; i < 2 * Limit; ++i)
    manyLines += "kurz\r\n";
  struct Case {
    const char* name;
    std::string before;  // what an earlier reload showed; none: the first reload
    std::string text;
  };
  const std::vector<Case> cases = {
      {"first reload, lines that wrap past the limit", "", wrapsPastTheLimit},
      {"later reload, lines that wrap past the limit", "eins\r\nzwei\r\n", wrapsPastTheLimit},
      {"first reload, more lines than the limit", "", manyLines},
      {"later reload, more lines than the limit", "eins\r\nzwei\r\n", manyLines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxCounter counter;
    Memo memo(nullptr, Limit);
    memo.resize(793, 481);
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    if (!c.before.empty()) {
      ASSERT_EQ(reloadShowingErrors(memo, c.before), "");
    }

    EXPECT_EQ(reloadShowingErrors(memo, c.text), "Text überschreitet Memo-Kapazität");
    QApplication::processEvents();
    memo.resize(700, 400);
    memo.repaintNow();
    QApplication::processEvents();

    EXPECT_EQ(counter.boxes, 0);
    EXPECT_EQ(memo.text(), "Fehler -> Text überschreitet Memo-Kapazität");
    EXPECT_EQ(memo.lineCount(), 1);
    // A text that fits is shown again.
    EXPECT_EQ(reloadShowingErrors(memo, "passt\r\n"), "");
    EXPECT_EQ(memo.text(), "passt\r\n");
  }
}

}  // namespace
