/*
 * Checks the choice of Qt platform and the note for native Wayland windows. Both functions under
 * test get their input as arguments, so no display and no change to the environment is needed.
 */
#include "shell/display_platform.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

struct PlatformCase {
  const char* name;
  SessionEnvironment session;
  const char* platform;  // "": Qt's own choice
};

TEST(DisplayPlatformTest, TakesX11OnAWaylandDesktopThatOffersItAndObeysTheUser) {
  // Either a Wayland socket or the session type is enough to count as Wayland; DISPLAY then
  // decides whether xcb comes first. A platform named by the user gives an empty answer even where
  // it differs from what the session would suggest.
  const PlatformCase cases[] = {
      {"X11 session", {"", ":0", "", "x11"}, ""},
      {"no display at all", {"", "", "", ""}, ""},
      {"Wayland with XWayland", {"", ":1", "wayland-0", "wayland"}, "xcb;wayland"},
      {"Wayland socket without session type", {"", ":1", "wayland-1", ""}, "xcb;wayland"},
      {"session type without socket", {"", ":1", "", "wayland"}, "xcb;wayland"},
      {"Wayland alone", {"", "", "wayland-0", "wayland"}, "wayland"},
      {"user chose Wayland", {"wayland", ":1", "wayland-0", "wayland"}, ""},
      {"user chose X11", {"xcb", "", "wayland-0", "wayland"}, ""},
  };
  for (const PlatformCase& platformCase : cases) {
    EXPECT_EQ(platformFor(platformCase.session), QByteArray(platformCase.platform))
        << platformCase.name;
  }
}

TEST(DisplayPlatformTest, SaysOnOneLineWhatANativeWaylandWindowLacks) {
  for (const char* name : {"wayland", "wayland-egl"}) {
    const QByteArray note = platformNote(QString::fromLatin1(name));
    EXPECT_TRUE(note.startsWith("Zeilwacht: ")) << name;
    EXPECT_EQ(note.count('\n'), 1) << name;
    EXPECT_TRUE(note.endsWith('\n')) << name;
  }
  for (const char* name : {"xcb", "offscreen"}) {
    EXPECT_TRUE(platformNote(QString::fromLatin1(name)).isEmpty()) << name;
  }
}

}  // namespace
