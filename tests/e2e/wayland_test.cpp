// The real program on a Wayland desktop: weston on its headless backend, once with an X server
// offered as well (DISPLAY set, as XWayland does) and once alone. With X11 the window goes there
// and keeps its looks; alone it is a native Wayland client, seen through its protocol log
// (WAYLAND_DEBUG=1), weston's screenshots, and a proxy that sends it the compositor's close event.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include <QColor>
#include <QImage>
#include <QRect>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/harness/process.h"
#include "tests/e2e/harness/wayland_proxy.h"
#include "tests/e2e/harness/wayland_session.h"
#include "tests/e2e/harness/x_session.h"
#include "tests/e2e/zeilwacht_fixture.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* WaylandNote = "Unter Wayland kann das Fenster";

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A Wayland desktop that runs an X server too.
class WaylandWithX11Test : public ZeilwachtTest {
 protected:
  // The Wayland session's variables, but the X server's DISPLAY.
  EnvironmentChanges sessionEnvironment() const {
    EnvironmentChanges environment = wayland_.environment();
    environment.erase("DISPLAY");
    environment["WAYLAND_DEBUG"] = "1";
    return environment;
  }

  WaylandSession wayland_;
};

TEST_F(WaylandWithX11Test, RunsThroughX11WithItsLooksAndSaysNothing) {
  writeFile("app.log", "erste Zeile\n");
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}, sessionEnvironment()));
  EXPECT_THAT(
      waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime),
      testing::MatchesRegex(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime));
  EXPECT_EQ(waitForClipboard("erste Zeile\n"), "erste Zeile\n");
  std::ofstream(pathOf("app.log"), std::ios::app) << "zweite Zeile\n";
  EXPECT_EQ(waitForClipboard("erste Zeile\nzweite Zeile\n"), "erste Zeile\nzweite Zeile\n");

  // Translucent and centred, which a native Wayland window can't be.
  EXPECT_THAT(property("_NET_WM_WINDOW_OPACITY"), testing::HasSubstr("= 4126537205"));
  EXPECT_NEAR(geometry().x, (1280 - 794) / 2, 10);

  x_.run({"wmctrl", "-i", "-c", window_});
  EXPECT_EQ(program_->waitForExit(10s), 0);
  // Not a word of the Wayland protocol, nor the note about what Wayland lacks.
  const std::string output = readFile(x_.directory() / "zeilwacht.log");
  EXPECT_THAT(output, testing::Not(testing::HasSubstr("wl_display")));
  EXPECT_THAT(output, testing::Not(testing::HasSubstr(WaylandNote)));
}

// A Wayland desktop without X11. The program talks to weston through a proxy.
class WaylandAloneTest : public testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure()) {
      std::cerr << "program output (last 4000 bytes):\n"
                << output().substr(output().size() > 4000 ? output().size() - 4000 : 0)
                << "\nweston output:\n"
                << wayland_.log() << '\n';
    }
  }

  std::filesystem::path pathOf(const std::string& name) const {
    return wayland_.directory() / name;
  }
  std::string output() const { return readFile(pathOf("zeilwacht.log")); }

  void startProgram(const std::string& file) {
    Launch launch;
    launch.command = {ZEILWACHT_PROGRAM, file};
    launch.environment = wayland_.environment();
    launch.environment["WAYLAND_DISPLAY"] = ProxySocket;
    launch.environment["WAYLAND_DEBUG"] = "1";
    launch.environment["LC_ALL"] = "C.UTF-8";
    launch.workingDirectory = wayland_.directory().string();
    launch.outputFile = pathOf("zeilwacht.log").string();
    program_ = std::make_unique<Process>(launch);
  }

  // The request in the protocol log that matches `pattern`, once there is one: its first
  // parenthesized part, or all of it; empty when none comes.
  std::string waitForRequest(const std::string& pattern) const {
    const std::regex expected(pattern);
    std::string found;
    waitUntil([&] {
      const std::string log = output();
      std::smatch match;
      if (!std::regex_search(log, match, expected)) {
        return false;
      }
      found = match[match.size() > 1 ? 1 : 0].str();
      return true;
    });
    return found;
  }

  // The window's navy area on weston's screen, from the rows that are mostly navy (the icon in
  // the title bar that the compositor's decoration shows is navy too); empty when none shows.
  static QRect navyArea(const QImage& screen) {
    QRect area;
    for (int y = 0; y < screen.height(); ++y) {
      QRect row;
      for (int x = 0; x < screen.width(); ++x) {
        if (QColor(screen.pixel(x, y)) == QColor(0, 0, 128)) {
          row |= QRect(x, y, 1, 1);
        }
      }
      if (row.width() > 400) {
        area |= row;
      }
    }
    return area;
  }

  // How far right white text reaches in the text area's first line; -1 when it holds none.
  std::optional<int> firstLineReach() const {
    const QImage screen = wayland_.screenshot();
    const QRect navy = navyArea(screen);
    // The text area's frame takes the window's top row; the strip below it is navy to the bottom.
    if (navy.width() != 794 || navy.height() != 505) {
      return std::nullopt;
    }
    const QRect window(navy.left(), navy.bottom() - 505, 794, 506);
    int reach = -1;
    for (int y = window.top() + 3; y < window.top() + 18; ++y) {
      for (int x = window.left(); x < window.left() + 700; ++x) {
        const QColor colour(screen.pixel(x, y));
        if (colour.red() > 200 && colour.green() > 200 && colour.blue() > 200) {
          reach = std::max(reach, x - window.left());
        }
      }
    }
    return reach;
  }

  static constexpr const char* ProxySocket = "zeilwacht-proxy";
  WaylandSession wayland_;
  WaylandProxy proxy_{wayland_.socketPath(ProxySocket),
                      wayland_.socketPath(WaylandSession::SocketName)};
  std::unique_ptr<Process> program_;
};

TEST_F(WaylandAloneTest, RunsNativelyWithFixedSizeAndCaptionAndSaysOnceWhatItLacks) {
  std::ofstream(pathOf("app.log")) << "kurz\n";
  startProgram("app.log");

  const std::string title = "Zeilwacht V1\\.5 -> app\\.log [0-9]{2}:[0-9]{2}:[0-9]{2}";
  EXPECT_FALSE(waitForRequest("xdg_toplevel@[0-9]+\\.set_title\\(\"" + title + "\"\\)").empty())
      << "no caption with the read time";
  EXPECT_FALSE(waitForRequest("xdg_toplevel@[0-9]+\\.set_min_size\\(794, 506\\)").empty());
  EXPECT_FALSE(waitForRequest("xdg_toplevel@[0-9]+\\.set_max_size\\(794, 506\\)").empty());

  // The short line at the top, then the long one appended after it.
  std::optional<int> reach;
  EXPECT_TRUE(waitUntil([&] { return (reach = firstLineReach()) > 5 && *reach < 100; }))
      << "the first line reaches to " << reach.value_or(-2);
  std::ofstream(pathOf("app.log"), std::ios::app)
      << "eine deutlich längere zweite Zeile, die weit nach rechts reicht\n";
  EXPECT_TRUE(waitUntil([&] { return (reach = firstLineReach()) > 300; }))
      << "the first line reaches to " << reach.value_or(-2);

  const std::string toplevel = waitForRequest("xdg_toplevel@([0-9]+)\\.set_title");
  ASSERT_FALSE(toplevel.empty());
  // xdg_toplevel's event 1 is close, what the compositor sends when the user closes the window.
  proxy_.sendEvent(static_cast<std::uint32_t>(std::stoul(toplevel)), 1);
  EXPECT_EQ(program_->waitForExit(10s), 0);

  EXPECT_EQ(occurrences(output(), WaylandNote), 1);
}

}  // namespace
}  // namespace e2e
