// A scroll bar painted from its picture looks as Qt's own, and asks the style again only when
// what it shows changed.

#include "shell/text_area/cached_scroll_bar.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Two bars side by side on one parent: ours, and Qt's plain one, set alike.
class CachedScrollBarTest : public testing::Test {
 protected:
  CachedScrollBarTest() : cached_(Qt::Vertical, &parent_), plain_(Qt::Vertical, &parent_) {
    // Away from the pointer, which hovering would show.
    parent_.setGeometry(300, 300, 80, 300);
    cached_.setGeometry(20, 0, 16, 300);
    plain_.setGeometry(50, 0, 16, 300);
    for (QScrollBar* bar : {static_cast<QScrollBar*>(&cached_), &plain_}) {
      bar->setRange(0, 1000);
      bar->setPageStep(30);
      bar->setValue(400);
    }
    parent_.show();
    QApplication::processEvents();
    EXPECT_FALSE(cached_.underMouse());
  }

  QImage pictureOf(QWidget& widget) { return widget.grab().toImage(); }

  QWidget parent_;
  CachedScrollBar cached_;
  QScrollBar plain_;
};

TEST_F(CachedScrollBarTest, LooksAsQtsOwnBarBeforeAndAfterAChange) {
  cached_.repaint();
  EXPECT_EQ(pictureOf(cached_), pictureOf(plain_));

  for (QScrollBar* bar : {static_cast<QScrollBar*>(&cached_), &plain_}) {
    bar->setRange(0, 5000);
    bar->setValue(5000);
  }
  cached_.repaint();
  EXPECT_EQ(pictureOf(cached_), pictureOf(plain_));
}

TEST_F(CachedScrollBarTest, RepaintsOfAnUnchangedBarDoNotDrawItAgain) {
  cached_.repaint();
  const int drawn = cached_.drawnByStyle();
  cached_.repaint();
  cached_.repaint();
  EXPECT_EQ(cached_.drawnByStyle(), drawn);

  cached_.setValue(500);
  cached_.repaint();
  EXPECT_EQ(cached_.drawnByStyle(), drawn + 1);
  cached_.setMaximum(2000);
  cached_.repaint();
  EXPECT_EQ(cached_.drawnByStyle(), drawn + 2);
  cached_.setEnabled(false);
  cached_.repaint();
  EXPECT_EQ(cached_.drawnByStyle(), drawn + 3);
}

// A big log that grows by a line, followed at its end: range and position change, the slider
// stays on its pixels and the picture holds; at the end and away from it the arrows differ.
TEST_F(CachedScrollBarTest, AChangeThatLeavesTheSliderWhereItWasKeepsThePicture) {
  for (QScrollBar* bar : {static_cast<QScrollBar*>(&cached_), &plain_}) {
    bar->setRange(0, 16'000'000);
    bar->setValue(16'000'000);
  }
  cached_.repaint();
  const int drawn = cached_.drawnByStyle();
  for (QScrollBar* bar : {static_cast<QScrollBar*>(&cached_), &plain_}) {
    bar->setRange(0, 16'000'001);
    bar->setValue(16'000'001);
  }
  cached_.repaint();
  EXPECT_EQ(cached_.drawnByStyle(), drawn);
  EXPECT_EQ(pictureOf(cached_), pictureOf(plain_));

  for (QScrollBar* bar : {static_cast<QScrollBar*>(&cached_), &plain_})
    bar->setValue(16'000'000);  // off the end by one line: the down arrow can move it again
  cached_.repaint();
  EXPECT_EQ(pictureOf(cached_), pictureOf(plain_));
}

}  // namespace
