// The work ahead keeps the event loop from running, so the pointer must reach the display before
// it. But running the event loop here would handle the user's input in the middle of a reload,
// against the old text: the request for the pointer is only flushed to the X server, and nothing
// is dispatched. Where there is no X connection to flush (Wayland), the pointer goes out with the
// next round of the event loop.

#include "shell/busy_pointer.h"

#include <qguiapplication_platform.h>
#include <QCursor>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace {

void flushDisplayConnection() {
  // Other platforms may answer for X11 too (offscreen does), without a connection of their own.
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 != nullptr && x11->connection() != nullptr)
    xcb_flush(x11->connection());
}

}  // namespace

BusyPointer::BusyPointer(bool longWork) : shown_(longWork) {
  if (shown_) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    flushDisplayConnection();
  }
}

BusyPointer::~BusyPointer() {
  if (shown_)
    QGuiApplication::restoreOverrideCursor();
}
