#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "shell/text_area/accessibility/log_view_accessible.h"
#include "shell/text_area/accessibility/screen_reader_text.h"
#include "shell/text_area/testing/standalone_log_view.h"
#include "text/file_store.h"
#include "text/testing/one_file.h"

// A view over a text whose bytes stay in the file, when the file no longer holds them: whatever
// needs a line that isn't kept, be it painting, a key, copying, a screen reader or a count after a
// resize, finds it out, and the view then shows nothing of the text and asks for a new read. A
// file whose name went (deleted, moved away, another file under the name) still holds them: the
// text keeps it open.

namespace {

const QColor Navy(0, 0, 128);
constexpr std::uint64_t UnlimitedMemory = ~std::uint64_t{0};

// More blocks than the store keeps, so that the first lines are read from the file when asked;
// too few bytes for the count to be spread over threads.
std::string bigLog(char letter) {
  std::string log;
  const std::size_t lines = (text::FileStore::CachedBlocks + 8) * text::FileStore::BlockSize / 64;
  for (std::size_t line = 0; log.size() < lines * 64; ++line)
    log += std::string(1, letter) + " Zeile " + std::to_string(line) + std::string(40, '.') + "\n";
  return log;
}

// A shown view over a big log whose bytes stay in its file.
class StoredView {
 public:
  StoredView() {
    disk.content = bigLog('a');
    view.resize(400, 300);
    view.show();
    read();
    // As the program shows a read: its last line at the top, the first lines not fetched since.
    view.scrollLines(view.lineCount());
    // Counted behind the view: done before the file changes under the count.
    EXPECT_TRUE(view.waitForCount());
    view.viewport()->grab();
  }

  void read() {
    view.readLines(*disk.openInChunks(platform::ReadChunkBytes), UnlimitedMemory, &disk.place);
    ASSERT_TRUE(view.logText().leftInFile());
  }

  bool showsAnyText() {
    const QImage image = view.viewport()->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (QColor(image.pixel(x, y)) != Navy)
          return true;
    return false;
  }

  QString accessibleText(int from, int to) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    return accessible->textInterface()->text(from, to);
  }

  text::testing::OneFile disk;
  StandaloneLogView view;
  std::unique_ptr<ScreenReaderText> reader = makeReadable(view);
};

TEST(LogViewFileChangedTest, WhatFindsTheFileChangedEmptiesTheViewUntilTheFileIsReadAgain) {
  const struct {
    const char* name;
    std::function<void(text::testing::OneFile&)> make;
  } changes[] = {
      {"rewritten in place", [](auto& disk) { disk.content[0] = 'b'; }},
      {"truncated", [](auto& disk) { disk.content.resize(1000); }},
  };
  const struct {
    const char* name;
    std::function<void(StoredView&)> touch;
  } touches[] = {
      {"scrolled to the top", [](auto& shown) { shown.view.scrollLines(-shown.view.lineCount()); }},
      {"Ctrl+Home",
       [](auto& shown) { QTest::keyClick(&shown.view, Qt::Key_Home, Qt::ControlModifier); }},
      {"copied",
       [](auto& shown) {
         shown.view.selectAll();
         shown.view.copy();
       }},
      {"clicked on a line not kept",
       [](auto& shown) {
         shown.view.scrollLines(-shown.view.lineCount());
         QTest::mouseClick(shown.view.viewport(), Qt::LeftButton, {}, QPoint(20, 5));
       }},
      {"double-clicked on a line not kept",
       [](auto& shown) {
         shown.view.scrollLines(-shown.view.lineCount());
         QTest::mouseDClick(shown.view.viewport(), Qt::LeftButton, {}, QPoint(20, 5));
       }},
      {"given another font",
       [](auto& shown) {
         QFont larger = shown.view.font();
         larger.setPointSize(larger.pointSize() + 3);
         shown.view.setFont(larger);
         EXPECT_TRUE(shown.view.waitForCount());
       }},
      {"read by a screen reader", [](auto& shown) { EXPECT_EQ(shown.accessibleText(0, 8), ""); }},
      {"counted again at another width",
       [](auto& shown) {
         shown.view.resize(300, 300);
         EXPECT_TRUE(shown.view.waitForCount());
       }},
  };
  for (const auto& change : changes) {
    for (const auto& touch : touches) {
      SCOPED_TRACE(std::string(change.name) + ", then " + touch.name);
      StoredView shown;
      ASSERT_TRUE(shown.showsAnyText());
      QApplication::clipboard()->setText(QStringLiteral("vorher"));
      QSignalSpy asked(&shown.view, &LogView::fileChanged);

      change.make(shown.disk);
      touch.touch(shown);
      shown.view.viewport()->grab();  // the frame the screen shows next
      EXPECT_EQ(asked.count(), 1) << "asked for a new read";
      EXPECT_TRUE(shown.view.lostFile());
      EXPECT_FALSE(shown.showsAnyText()) << "nothing of the text is shown";
      QTest::keyClick(&shown.view, Qt::Key_Home, Qt::ControlModifier);
      EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("vorher"));
      EXPECT_EQ(asked.count(), 1) << "asked once";

      shown.read();
      EXPECT_FALSE(shown.view.lostFile());
      shown.view.scrollLines(-shown.view.lineCount());
      EXPECT_TRUE(shown.showsAnyText());
      const std::string& now = shown.disk.content;
      const std::string first = now.substr(0, now.find('\n'));
      EXPECT_EQ(shown.accessibleText(0, static_cast<int>(first.size())).toStdString(), first);
    }
  }
}

// A log whose name went keeps showing the last read, painted, copied, read by a screen reader
// and counted again, and asks for no read: the tick finds the name gone, or another file there.
TEST(LogViewFileChangedTest, ALogWhoseNameWentStaysReadable) {
  const struct {
    const char* name;
    std::function<void(text::testing::OneFile&)> make;
  } goings[] = {
      {"deleted", [](auto& disk) { disk.remove(); }},
      {"another file under the name", [](auto& disk) { disk.replace("neu\n"); }},
      {"no file can be opened now", [](auto& disk) { disk.openFailure = EMFILE; }},
  };
  for (const auto& going : goings) {
    SCOPED_TRACE(going.name);
    StoredView shown;
    const std::string read = shown.disk.content;
    QSignalSpy asked(&shown.view, &LogView::fileChanged);
    QSignalSpy unreadable(&shown.view, &LogView::fileUnreadable);
    going.make(shown.disk);
    shown.view.scrollLines(-shown.view.lineCount());
    QTest::keyClick(&shown.view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(shown.showsAnyText());
    shown.view.resize(300, 300);
    EXPECT_TRUE(shown.showsAnyText()) << "counted again";
    const std::string first = read.substr(0, read.find('\n'));
    EXPECT_EQ(shown.accessibleText(0, static_cast<int>(first.size())).toStdString(), first);
    QApplication::clipboard()->setText(QStringLiteral("vorher"));
    shown.view.selectAll();
    shown.view.copy();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QString::fromStdString(first)));
    EXPECT_GE(copied.size(), static_cast<qsizetype>(read.size())) << "all of it";
    EXPECT_FALSE(shown.view.lostFile());
    EXPECT_EQ(asked.count() + unreadable.count(), 0);
  }
}

// A file that is there but can't be read now (an I/O error) empties the view too, but is told
// with its reason, to be shown, and asks for no read at once.
TEST(LogViewFileChangedTest, AFileThatCantBeReadNowIsToldWithItsReasonNotAsAChange) {
  StoredView shown;
  QSignalSpy asked(&shown.view, &LogView::fileChanged);
  QSignalSpy unreadable(&shown.view, &LogView::fileUnreadable);
  shown.disk.readFailure = EIO;
  shown.view.scrollLines(-shown.view.lineCount());
  shown.view.viewport()->grab();
  QTest::keyClick(&shown.view, Qt::Key_Home, Qt::ControlModifier);

  EXPECT_FALSE(shown.showsAnyText());
  EXPECT_EQ(asked.count(), 0) << "taken for a change";
  ASSERT_EQ(unreadable.count(), 1) << "told once";
  EXPECT_EQ(unreadable.at(0).at(0).toByteArray().toStdString(),
            "Datei app.log kann nicht gelesen werden. Fehler " + std::to_string(EIO));

  shown.disk.readFailure = 0;
  shown.read();
  shown.view.scrollLines(-shown.view.lineCount());
  EXPECT_TRUE(shown.showsAnyText());
}

// A read that brings the same bytes (the file was put back as it was) shows them again.
TEST(LogViewFileChangedTest, AReadOfTheSameBytesShowsThemAgain) {
  StoredView shown;
  const std::string written = shown.disk.content;
  QSignalSpy asked(&shown.view, &LogView::fileChanged);
  shown.disk.content[0] = 'b';
  shown.view.scrollLines(-shown.view.lineCount());
  ASSERT_FALSE(shown.showsAnyText());
  shown.disk.content = written;
  shown.read();
  EXPECT_FALSE(shown.view.lostFile());
  EXPECT_TRUE(shown.showsAnyText());
  EXPECT_EQ(asked.count(), 1);
}

// Lines kept from the last read are its own: a change elsewhere in the file leaves them shown.
TEST(LogViewFileChangedTest, LinesKeptFromTheReadStayShownWhileTheFileChangesElsewhere) {
  StoredView shown;
  QSignalSpy asked(&shown.view, &LogView::fileChanged);
  shown.disk.content[0] = 'b';
  EXPECT_TRUE(shown.showsAnyText());
  EXPECT_EQ(asked.count(), 0);
}

}  // namespace
