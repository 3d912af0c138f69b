/*
 * Gives a widget without size the accessible role of a notification, so that showing it makes
 * screen readers speak its name.
 */
#include "shell/find/announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface* announcementFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("Announcement") && object != nullptr && object->isWidgetType())
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
  return nullptr;
}

}  // namespace

Announcement::Announcement(QWidget* parent) : QWidget(parent) {
  // The static's initialiser runs once per process, so later announcements don't install the
  // factory again.
  static const bool installed = [] {
    QAccessible::installFactory(announcementFactory);
    return true;
  }();
  static_cast<void>(installed);
  setGeometry(0, 0, 0, 0);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void Announcement::say(const QString& words) {
  // Screen readers say a notification as it is shown.
  hide();
  // Named while hidden, so the show below already carries the new words.
  setAccessibleName(words);
  show();
}
