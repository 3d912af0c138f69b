#pragma once

#include <QByteArray>

/// What the session offers, from its environment variables (empty when unset).
struct SessionEnvironment {
  QByteArray qtPlatform;   // QT_QPA_PLATFORM
  QByteArray display;      // DISPLAY
  QByteArray wayland;      // WAYLAND_DISPLAY
  QByteArray sessionType;  // XDG_SESSION_TYPE
};

/// The Qt platform the program asks for in `session`: on a Wayland desktop that offers X11 as well,
/// X11 first (Wayland only if the X server can't be reached); on Wayland alone, Wayland. Empty when
/// Qt's own choice stands: outside Wayland, and whenever the user named a platform.
QByteArray platformFor(const SessionEnvironment& session);

/// Sets QT_QPA_PLATFORM to platformFor(this process's environment); call before the application
/// object exists.
void choosePlatform();

/// The note for standard error when the window runs natively on `platformName`: one line on what
/// the window can't have there; empty where it lacks nothing.
QByteArray platformNote(const QString& platformName);
