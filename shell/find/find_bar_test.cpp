#include "shell/find/find_bar.h"

#include <string>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include "core/testing/fake_file_system.h"
#include "shell/find/find_field.h"
#include "shell/find/finder.h"
#include "shell/root.h"
#include "shell/text_area/log_view.h"
#include "shell/text_area/memo.h"

// Find in the window: Ctrl+F brings the field into the strip with the keys, the match is
// selected, and while the field is shown the reload's steps (an append, or the same file read
// again as the forced re-read does) leave the view and the selection where they are. Esc hides
// the field and brings the view to the last line, nothing selected, as a reload would.

namespace {

constexpr int WaitLimitMs = 10'000;

std::string lines(int count) {
  std::string content;
  for (int i = 0; i < count; ++i)
    content += "Eintrag " + std::to_string(i) + (i == 20 ? " Fehler" : "") + "\n";
  return content;
}

class FindBarThreadsTest : public testing::Test {
 protected:
  FindBarThreadsTest() {
    const char* const argv[] = {"zeilwacht"};
    window_ = std::make_unique<Tf_root>(1, argv);
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    window_->setTimerEnabled(false);
    reload(lines(200));
  }

  /// The steps of a reload, as the watcher takes them, of a file that holds `content`.
  void reload(const std::string& content) {
    files_.file("log").content = content;
    window_->beginUpdate();
    window_->clearLines();
    core::Snapshot snapshot(files_, "log");
    window_->setLinesText(snapshot);
    window_->setReadOnly(true);
    window_->scrollLines(window_->lineCount() - 1);
    window_->endUpdate();
    window_->repaintNow();
  }

  FindField* field() const { return window_->findChild<FindField*>(); }
  LogView& view() const { return window_->Memo1->logView(); }
  Finder& finder() const { return *window_->findChild<Finder*>(); }
  /// Waits for the search to end.
  bool searched() {
    return QTest::qWaitFor([&] { return !finder().searching(); }, WaitLimitMs);
  }

  core::testing::FakeFileSystem files_;
  std::unique_ptr<Tf_root> window_;
};

TEST_F(FindBarThreadsTest, CtrlFFindsAndTheViewHoldsUntilEsc) {
  ASSERT_NE(field(), nullptr);
  EXPECT_FALSE(field()->isVisible()) << "the field is there before Ctrl+F";
  EXPECT_EQ(window_->Memo1->firstVisibleLine(), 199);

  QTest::keyClick(window_->Memo1->focusWidget(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(field()->isVisible());
  EXPECT_TRUE(field()->hasFocus());
  EXPECT_EQ(field()->geometry(), FindBar::FieldGeometry);
  QTest::keyClicks(field(), u"fehler"_qs);
  ASSERT_TRUE(searched());
  EXPECT_EQ(field()->status(), u"1 von 1"_qs);
  EXPECT_EQ(window_->Memo1->selectedText(), "Fehler");
  EXPECT_EQ(view().selection().cursor().line, 20u);
  const int top = window_->Memo1->firstVisibleLine();
  EXPECT_LT(top, 20 - Finder::ContextLines + 1) << "the match without lines above it";
  // Ctrl+C in the field copies the match shown, as long as nothing of the query is selected.
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(field(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Fehler"_qs);
  field()->selectAll();
  QTest::keyClick(field(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u"fehler"_qs) << "the query's selection";
  field()->deselect();

  // An append, then the same file read again as the forced re-read does: the latter needs no new
  // search once one has gone through the text.
  for (const bool same : {false, true}) {
    reload(lines(200) + "Eintrag 200\n");
    EXPECT_EQ(window_->Memo1->firstVisibleLine(), top);
    EXPECT_EQ(window_->Memo1->selectedText(), "Fehler");
    EXPECT_EQ(finder().searching(), !same);
    ASSERT_TRUE(searched());
    EXPECT_EQ(field()->status(), u"1 von 1"_qs);
  }
  EXPECT_EQ(window_->Memo1->lineCount(), 201);

  QTest::keyClick(field(), Qt::Key_Escape);
  EXPECT_FALSE(field()->isVisible());
  EXPECT_EQ(window_->Memo1->firstVisibleLine(), 200);
  EXPECT_EQ(window_->Memo1->selectedText(), "");
  // Closed, the reload is as ever: the view goes to the last line.
  reload(lines(200) + "Eintrag 200\nEintrag 201\n");
  EXPECT_EQ(window_->Memo1->firstVisibleLine(), 201);
}

}  // namespace
