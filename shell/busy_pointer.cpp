#include "shell/busy_pointer.h"

#include <QCursor>
#include <QGuiApplication>

BusyPointer::BusyPointer(bool longWork) : shown_(longWork) {
  if (shown_) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    // The work ahead keeps the event loop from running: the pointer must reach the display now.
    QGuiApplication::sync();
  }
}

BusyPointer::~BusyPointer() {
  if (shown_)
    QGuiApplication::restoreOverrideCursor();
}
