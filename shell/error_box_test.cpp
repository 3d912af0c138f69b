#include "shell/error_box.h"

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

}  // namespace
