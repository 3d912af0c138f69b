/*
 * Drives the real main window, with its watcher and poll timer, and checks layout, painted
 * colours, caption, text and scroll position. A RootTest case gets its window from start(); what
 * the constructor does can be checked right then, while a file's text, or its absence, shows only
 * after a poll tick. Ticks need a running event loop, so those cases wait with QTest::qWaitFor,
 * which processes events until a condition holds. Cases that look at pixels or the native window
 * call showWindow() as well. The caption's decoding is checked without a window.
 */
#include "shell/root.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/testing/fake_file_system.h"
#include "shell/text_area/memo.h"

namespace {

using namespace std::chrono_literals;

// Kept apart from shell/colours.h, so a colour changed only there makes the pixel checks fail.
const QColor Navy(0, 0, 128);
const QColor Silver(192, 192, 192);
// An upper bound, not a delay: a wait ends as soon as its condition holds. At 200 ms a tick, it
// leaves room for about 50 polls.
constexpr int WaitLimitMs = 10'000;

// The window as the program starts it, with the given command line after the program's name.
class RootTest : public testing::Test {
 protected:
  void start(std::vector<std::string> arguments = {}) {
    arguments_ = {"zeilwacht"};
    arguments_.insert(arguments_.end(), arguments.begin(), arguments.end());
    argv_.clear();
    for (const std::string& argument : arguments_) {
      // The pointers lead into the strings of `arguments_`, so they are taken only once that
      // vector has its final size; growing it afterwards could leave them dangling.
      argv_.push_back(argument.c_str());
    }
    window_ = std::make_unique<Tf_root>(static_cast<int>(argv_.size()), argv_.data());
  }

  // Waiting for exposure also runs events, so poll ticks may happen in here. A failed wait ends
  // this helper only, not the test that called it.
  void showWindow() {
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  std::string caption() const { return window_->windowTitle().toStdString(); }

  std::string writeFile(const std::string& name, const std::string& content) {
    const std::string path = directory_.filePath(QString::fromStdString(name)).toStdString();
    // Binary mode writes the line breaks as given. The stream is a temporary, so the file is
    // flushed and closed by the end of this statement, before a poll can look for the content.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  QTemporaryDir directory_;
  std::vector<std::string> arguments_;
  std::vector<const char*> argv_;
  // Declared last and so destroyed first: the window is gone before the directory with the watched
  // file is removed.
  std::unique_ptr<Tf_root> window_;
};

TEST_F(RootTest, BuildsTheComponentsInOrderAtTheirPlaces) {
  start();
  EXPECT_EQ(f_root, window_.get());

  // children() lists in creation order as long as nothing is raised or lowered. Children without
  // an object name are left out.
  QStringList order;
  for (QObject* child : window_->children()) {
    if (!child->objectName().isEmpty()) {
      order << child->objectName();
    }
  }
  EXPECT_EQ(order, QStringList({"Label1", "Memo1", "ti_fileread", "ProgressBar1"}));

  EXPECT_EQ(window_->size(), QSize(794, 506));
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize()) << "the window can be resized";
  EXPECT_FALSE(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window_->windowFlags() & Qt::WindowMinimizeButtonHint);
  // The tolerance is about half a step of 1/255 (0.0039), so neither 244 nor 246 in place of 245
  // would pass.
  EXPECT_NEAR(window_->windowOpacity(), 245 / 255.0, 0.002);
  EXPECT_EQ(window_->Label1->geometry(), QRect(659, 487, 113, 16));
  EXPECT_EQ(window_->Memo1->geometry(), QRect(1, 0, 793, 481));
  EXPECT_EQ(window_->ti_fileread->interval(), 200);
  // The progress of a long read: in the strip left of the label, and not there until one runs.
  const QRect bar = window_->ProgressBar1->geometry();
  // The text area covers rows 0 to 480 and the window ends at row 505, so the bar has to lie
  // within rows 481 to 505.
  EXPECT_GE(bar.top(), 481);
  EXPECT_LE(bar.bottom(), 505);
  EXPECT_LT(bar.right(), window_->Label1->geometry().left());
  EXPECT_TRUE(window_->ProgressBar1->isHidden());
  EXPECT_TRUE(window_->ti_fileread->isActive()) << "the poll timer runs from the start";
  EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST_F(RootTest, ShowsNavyAroundTheTextAreaAndASilverCreditThatFits) {
  start();
  showWindow();
  // The coordinates below are pixels of the image; they match window coordinates only at a display
  // scale of 1.
  const QImage shown = window_->grab().toImage();
  // The one-pixel column left of the text area and the strip below it.
  for (const QPoint at : {QPoint(0, 10), QPoint(0, 470), QPoint(5, 483), QPoint(400, 495),
                          QPoint(793, 505), QPoint(650, 490)}) {
    // (400, 495) lies inside the progress bar's rectangle and is navy only because the bar is
    // hidden; (650, 490) lies in the gap between the bar, which ends at 647, and the label, which
    // starts at 659.
    EXPECT_EQ(QColor(shown.pixel(at)), Navy) << at.x() << "," << at.y();
  }
  // The text area itself, away from its border and scroll bars.
  EXPECT_EQ(QColor(shown.pixel(400, 240)), Navy);

  const QFontMetrics metrics(window_->Label1->font());
  EXPECT_LE(metrics.horizontalAdvance(window_->Label1->text()), 113);
  EXPECT_LE(metrics.height(), 16);
  // family() gives the name asked for, not the font found, so this holds without Verdana installed
  // too; the metrics above are those of the font really used.
  EXPECT_EQ(window_->Label1->font().family(), "Verdana");
  EXPECT_EQ(window_->Label1->font().pixelSize(), 13);
  int silverPixels = 0;
  for (int y = 487; y < 503; ++y) {
    for (int x = 659; x < 772; ++x) {
      // Only pure silver counts; the blended edge pixels of smoothed characters don't, hence the
      // low threshold against the label's 113 x 16 pixels.
      silverPixels += QColor(shown.pixel(x, y)) == Silver ? 1 : 0;
    }
  }
  EXPECT_GT(silverPixels, 20) << "the credit isn't written in silver";
}

TEST_F(RootTest, WithoutAFileSaysSoAndLeavesTheTextAreaEmptyAndWritable) {
  start();
  EXPECT_EQ(caption(), "Zeilwacht V1.5 !keine Datei angegeben!");
  // The constructor first puts "Memo1" into the text area; starting the watcher without a file has
  // to remove it, with no tick needed.
  EXPECT_EQ(window_->Memo1->text(), "") << "the design text stayed";
  EXPECT_FALSE(window_->Memo1->isReadOnly());
}

TEST_F(RootTest, ShowsTheFileScrolledToItsLastLineAndFollowsIt) {
  std::string content;
  for (int i = 1; i <= 80; ++i) {
    content += "Eintrag " + std::to_string(i) + "\n";
  }
  const std::string path = writeFile("app.log", content);
  start({path});
  EXPECT_EQ(caption(), "Zeilwacht") << "the caption changed before the first tick";
  EXPECT_EQ(window_->Memo1->text(), "");
  showWindow();

  // The time's form follows the user's locale, so the separators are free and a further word may
  // follow: "12:00:00" and "9:05:07 PM" both match. Anchoring makes the pattern cover the whole
  // caption.
  const QRegularExpression readCaption(QRegularExpression::anchoredPattern(
      "Zeilwacht V1\\.5 -> " + QRegularExpression::escape(QString::fromStdString(path)) +
      " \\S*\\d{1,2}\\D\\d\\d\\D\\d\\d\\S*( \\S+)?"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return readCaption.match(window_->windowTitle()).hasMatch(); },
                              WaitLimitMs))
      << caption();
  std::string expected = content;
  // Inserting the CR moves the LF one place on, so the search resumes two places further: with the
  // LF at 9, the CR goes to 9, the LF to 10, and the search goes on from 11. A step of one would
  // find the same LF for ever.
  for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2) {
    expected.insert(at, 1, '\r');
  }
  EXPECT_EQ(window_->Memo1->text(), expected);
  EXPECT_TRUE(window_->Memo1->isReadOnly());
  // Lines count from 0 and the empty one after the last break isn't counted: of 80 lines, the last
  // is 79, and it stands at the top.
  EXPECT_EQ(window_->Memo1->firstVisibleLine(), 79);

  std::ofstream(path, std::ios::app) << "Eintrag 81\n";
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->Memo1->lineCount() == 81; }, WaitLimitMs));
  EXPECT_EQ(window_->Memo1->firstVisibleLine(), 80);
}

TEST_F(RootTest, AMissingFileShowsInTheCaption) {
  const std::string path = directory_.filePath("fehlt.log").toStdString();
  start({path});
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return caption() == "Zeilwacht V1.5 -> " + path + " !diese Datei gibt es nicht!"; },
      WaitLimitMs))
      << caption();
}

TEST_F(RootTest, SettingTheSameCaptionDoesNothingAndCaptionsShowAsWritten) {
  start();
  int changes = 0;
  QObject::connect(window_.get(), &QWidget::windowTitleChanged, [&] { ++changes; });
  window_->setCaption("Zeilwacht V1.5 -> /var/log/a[*]b.log 12:00:00");
  window_->setCaption("Zeilwacht V1.5 -> /var/log/a[*]b.log 12:00:00");
  // setCaption compares after doubling "[*]", the form windowTitle() returns, so the second call
  // finds no difference.
  EXPECT_EQ(changes, 1);

  // The native window, whose title has the doubled mark turned back into one, is there only once
  // the window is shown.
  showWindow();
  EXPECT_EQ(window_->windowHandle()->title(), "Zeilwacht V1.5 -> /var/log/a[*]b.log 12:00:00");
  window_->setCaption("Größe ändert sich");
  EXPECT_EQ(window_->windowHandle()->title(), "Größe ändert sich");
}

TEST(VisibleCaptionTest, ShowsEveryByteOfAPathWithoutBreakingTheTitle) {
  struct Case {
    std::string caption;
    QString shown;
  };
  // In the fourth case, byte E4 isn't valid UTF-8 and becomes "ä" by Windows-1252, which leaves 81
  // undefined. The fifth holds U+0085 and U+009B as valid UTF-8; its literal is split because the
  // "1" would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"-> /tmp/a b.log", QStringLiteral("-> /tmp/a b.log")},
      {"-> neue\nzeile\t.log", QString::fromUtf8("-> neue\u240Azeile\u2409.log")},
      {"-> \x1b[31mrot\x7f", QString::fromUtf8("-> \u241B[31mrot\u2421")},
      {"-> M\xe4rz\x81.log", QString::fromUtf8("-> März\uFFFD.log")},
      {"-> \xc2\x85\xc2\x9b"
       "1m",
       QString::fromUtf8("-> \uFFFD\uFFFD1m")},
      {"-> Größe \xf0\x9f\x98\x80", QString::fromUtf8("-> Größe \U0001F600")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visibleCaption(c.caption), c.shown) << c.caption;
  }
}

TEST_F(RootTest, EnablingTheRunningTimerKeepsItsPeriodAndEnablingAStoppedOneStartsAFreshOne) {
  start();
  window_->setTimerEnabled(true);
  // Sleeping runs no events, so the timer can't fire meanwhile. At most 80 of its 200 ms are left
  // afterwards; a restart would bring that back to about 200.
  std::this_thread::sleep_for(120ms);
  window_->setTimerEnabled(true);
  EXPECT_LT(window_->ti_fileread->remainingTime(), 100) << "the period started again";

  window_->setTimerEnabled(false);
  EXPECT_FALSE(window_->ti_fileread->isActive());
  window_->setTimerEnabled(false);
  EXPECT_FALSE(window_->ti_fileread->isActive());
  window_->setTimerEnabled(true);
  EXPECT_TRUE(window_->ti_fileread->isActive());
  EXPECT_GT(window_->ti_fileread->remainingTime(), 150);
}

TEST_F(RootTest, HandingOverToTheEventLoopRunsWhatIsPendingAndReturns) {
  start();
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  window_->processPendingEvents();
  EXPECT_TRUE(ran);
  window_->processPendingEvents();  // nothing pending: returns rather than waiting
}

TEST_F(RootTest, PassesTheTextOperationsToTheTextArea) {
  start();
  showWindow();
  window_->beginUpdate();
  window_->clearLines();
  window_->setReadOnly(false);
  core::testing::FakeFileSystem files;
  files.file("log").content = "eins\nzwei\ndrei\n";
  core::Snapshot snapshot(files, "log");
  window_->setLinesText(snapshot);
  window_->setReadOnly(true);
  window_->scrollLines(window_->lineCount() - 1);
  window_->endUpdate();
  window_->repaintNow();
  EXPECT_EQ(window_->Memo1->text(), "eins\r\nzwei\r\ndrei\r\n");
  EXPECT_EQ(window_->Memo1->firstVisibleLine(), 2);
  EXPECT_TRUE(window_->Memo1->isReadOnly());
  EXPECT_EQ(window_->Memo1->updateDepth(), 0);

  window_->replaceText("Fehler -> kaputt");
  EXPECT_EQ(window_->Memo1->text(), "Fehler -> kaputt");
}

// The text area found the file's lines unreadable while painting: the error line comes once that
// is over, and no read is asked for.
TEST_F(RootTest, LinesTheTextAreaCantReadBecomeTheErrorLine) {
  start({"app.log"});
  emit window_->Memo1->fileUnreadable(
      QByteArray("Datei /x/app.log kann nicht geöffnet werden. Zu viele offene Dateien"));
  // rfind from position 0 can match only at the very start, so this says that the text doesn't
  // begin with the error mark yet.
  EXPECT_NE(window_->Memo1->text().rfind("Fehler -> ", 0), 0u) << "shown inside the paint";
  // The window's connection to fileUnreadable is queued, so its handler runs here and not inside
  // the emit.
  QApplication::processEvents();
  EXPECT_EQ(window_->Memo1->text(),
            "Fehler -> Datei /x/app.log kann nicht geöffnet werden. Zu viele offene Dateien");
}

TEST_F(RootTest, ClearsItsGlobalPointerWhenDestroyed) {
  start();
  window_.reset();
  EXPECT_EQ(f_root, nullptr);
}

}  // namespace
