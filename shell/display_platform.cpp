#include "shell/display_platform.h"

#include <QString>
#include <QtGlobal>

// A window that is a native Wayland client can neither be translucent (Qt has no way to set a
// surface's opacity there) nor put itself in the middle of the screen (the compositor alone
// places windows). Through X11 it has both, so a Wayland desktop that runs an X server as well
// (XWayland) gets the window as it is meant to look. The user's own QT_QPA_PLATFORM is obeyed as
// given.

QByteArray platformFor(const SessionEnvironment& session) {
  if (!session.qtPlatform.isEmpty()) {
    return {};
  }
  const bool wayland = !session.wayland.isEmpty() || session.sessionType == "wayland";
  if (!wayland) {
    return {};
  }
  // Qt tries the names in turn; Wayland stays the fallback when the X server is gone.
  return session.display.isEmpty() ? QByteArray("wayland") : QByteArray("xcb;wayland");
}

void choosePlatform() {
  const QByteArray platform =
      platformFor({qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
                   qgetenv("XDG_SESSION_TYPE")});
  if (!platform.isEmpty()) {
    qputenv("QT_QPA_PLATFORM", platform);
  }
}

QByteArray platformNote(const QString& platformName) {
  // "wayland", or "wayland-egl" and the like when the user named the plugin.
  if (!platformName.startsWith(QLatin1String("wayland"))) {
    return {};
  }
  return QByteArrayLiteral(
      "Zeilwacht: Unter Wayland kann das Fenster weder durchscheinend sein noch sich in die "
      "Bildschirmmitte stellen.\n");
}
