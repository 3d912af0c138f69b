#include "shell/error_box.h"

#include <algorithm>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/exception.h"

namespace {

TEST(ErrorBoxTextTest, AppendsAPeriodUnlessThereIsOne) {
  EXPECT_EQ(errorBoxText("Nicht genügend Timer verfügbar"), "Nicht genügend Timer verfügbar.");
  EXPECT_EQ(errorBoxText("Zugriff verweigert."), "Zugriff verweigert.");
  EXPECT_EQ(errorBoxText("Warum?"), "Warum?.");
  EXPECT_EQ(errorBoxText(""), ".");
}

// What an error box showed; the box is closed once it has been looked at.
struct ShownBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

void closeTheErrorBoxWhenItShows(ShownBox& shown) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, &shown] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = {box->windowTitle(), box->text(), box->icon()};
      box->accept();
      poll->deleteLater();
    }
  });
  poll->start(10);
}

TEST(ErrorBoxTest, AnExceptionFromAnEventHandlerIsShownAndTheEventLoopGoesOn) {
  ShownBox shown;
  closeTheErrorBoxWhenItShows(shown);
  // A timer's handler, as the poll timer's would be.
  QTimer failing;
  failing.setSingleShot(true);
  QObject::connect(&failing, &QTimer::timeout,
                   [] { throw platform::Exception("Nicht genügend Timer verfügbar"); });
  failing.start(0);
  bool laterEventsRun = false;
  QTimer::singleShot(20, [&] { laterEventsRun = true; });

  EXPECT_TRUE(QTest::qWaitFor([&] { return laterEventsRun && !shown.text.isEmpty(); }, 10'000));
  EXPECT_EQ(shown.title, "Zeilwacht");
  EXPECT_EQ(shown.text, "Nicht genügend Timer verfügbar.");
  EXPECT_EQ(shown.icon, QMessageBox::Critical);
}

TEST(ErrorBoxTest, RunningOutOfMemoryIsShownInGerman) {
  ShownBox shown;
  closeTheErrorBoxWhenItShows(shown);
  QTimer::singleShot(0, [] { throw std::bad_alloc(); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.text.isEmpty(); }, 10'000));
  EXPECT_EQ(shown.text, "Zu wenig Arbeitsspeicher.");
}

int openErrorBoxes() {
  int open = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    open += qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
  }
  return open;
}

TEST(ErrorBoxTest, ShowsOneBoxAtATimeAndEachMessageOnceWhileItIsOpen) {
  // A handler that fails again and again while the first box is open, as a poll tick would while
  // memory stays short, then once in another way. Like the tick, it starts its timer again before
  // it fails, so the timer fires in the box's event loop.
  int calls = 0;
  QTimer failing;
  failing.setInterval(1);
  QObject::connect(&failing, &QTimer::timeout, [&] {
    ++calls;
    failing.start();
    if (calls <= 5) {
      throw platform::Exception("Nicht genügend Timer verfügbar");
    }
    if (calls == 6) {
      throw platform::Exception("Zugriff verweigert");
    }
    failing.stop();
  });

  // Closes each box once the failures are over; notes the boxes open at once all the while.
  QStringList shown;
  int mostOpen = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    mostOpen = std::max(mostOpen, openErrorBoxes());
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != nullptr && !failing.isActive()) {
      shown << box->text();
      box->accept();
    }
  });
  closer.start(5);
  failing.start();

  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !failing.isActive() && shown.size() >= 2 && openErrorBoxes() == 0; }, 10'000));
  EXPECT_EQ(mostOpen, 1);
  EXPECT_EQ(shown.join(" | ").toStdString(),
            "Nicht genügend Timer verfügbar. | Zugriff verweigert.");

  // Once the boxes are closed, the next error opens a box again.
  QTimer::singleShot(0, [] { throw platform::Exception("Zugriff verweigert"); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 3; }, 10'000));
  EXPECT_EQ(shown.last(), "Zugriff verweigert.");
}

}  // namespace
