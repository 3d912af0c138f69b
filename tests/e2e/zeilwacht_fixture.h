#pragma once

// The real program on a private X display with a window manager, driven the way a user would:
// xdotool for keys, clicks and window requests, xprop for what the window tells the window
// manager, xwd for what is on the screen, xclip for the clipboard.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/harness/process.h"
#include "tests/e2e/harness/x_session.h"
#include "tests/e2e/harness/xwd_image.h"

namespace e2e {

inline const Rgb Navy{0, 0, 128};
inline constexpr const char* ReadCaptionTime = " [0-9]{2}:[0-9]{2}:[0-9]{2}";

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class ZeilwachtTest : public testing::Test {
 protected:
  ZeilwachtTest() = default;
  /// On a screen of the given Xvfb size, "WIDTHxHEIGHTxDEPTH".
  explicit ZeilwachtTest(const std::string& screen) : x_(screen) {}

  void TearDown() override {
    if (HasFailure()) {
      std::ifstream log(x_.directory() / "zeilwacht.log");
      std::cerr << "program output:\n"
                << log.rdbuf() << "\nwindow manager output:\n"
                << x_.log("openbox.log") << "\nX server output:\n"
                << x_.log("xvfb.log") << '\n';
    }
  }

  std::string pathOf(const std::string& name) const { return (x_.directory() / name).string(); }

  void writeFile(const std::string& name, const std::string& content) const {
    std::ofstream(pathOf(name), std::ios::binary) << content;
  }

  // Starts the program in the session's directory, with `environment` changed further, and waits
  // for its window to show.
  void startProgram(const std::vector<std::string>& arguments,
                    const EnvironmentChanges& environment = {}) {
    Launch launch;
    launch.command = launcher_;
    launch.command.push_back(ZEILWACHT_PROGRAM);
    launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
    launch.environment = x_.environment();
    // A 24-hour clock with two-digit hours.
    launch.environment["LC_ALL"] = "C.UTF-8";
    for (const auto& [name, value] : environment) {
      launch.environment[name] = value;
    }
    launch.workingDirectory = x_.directory().string();
    launch.outputFile = pathOf("zeilwacht.log");
    program_ = std::make_unique<Process>(launch);

    const std::string pid = std::to_string(program_->pid());
    const auto mapRequested = std::chrono::steady_clock::now();
    bool askedAgain = false;
    ASSERT_TRUE(waitUntil([&] {
      std::istringstream found(x_.run({"xdotool", "search", "--onlyvisible", "--pid", pid}).output);
      if (found >> window_) {
        return true;
      }
      // Under load, openbox now and then drops the request to map a window that comes while it
      // is still starting up; the window then waits unmapped forever. Asking once more is what
      // a user's second launch would do, and tells that glitch from a window that never came.
      if (!askedAgain &&
          std::chrono::steady_clock::now() - mapRequested > std::chrono::seconds(3)) {
        std::istringstream unmapped(
            x_.run({"xdotool", "search", "--pid", pid, "--name", "."}).output);
        for (std::string id; unmapped >> id;) {
          x_.run({"xdotool", "windowmap", id});
        }
        askedAgain = true;
      }
      return false;
    })) << "no window appeared; the windows there:\n"
        << x_.run({"xwininfo", "-root", "-tree"}).output << "root properties:\n"
        << x_.run({"xprop", "-root"}).output;
  }

  std::string caption() const {
    std::string name = x_.run({"xdotool", "getwindowname", window_}).output;
    if (!name.empty() && name.back() == '\n') {
      name.pop_back();
    }
    return name;
  }

  // Waits until the whole caption matches `pattern`; returns the caption seen last.
  std::string waitForCaption(const std::string& pattern) const {
    const std::regex expected(pattern);
    std::string seen;
    waitUntil([&] { return std::regex_match(seen = caption(), expected); });
    return seen;
  }

  Geometry geometry() const {
    std::istringstream lines(x_.run({"xdotool", "getwindowgeometry", "--shell", window_}).output);
    std::map<std::string, int> values;
    for (std::string line; std::getline(lines, line);) {
      const auto equals = line.find('=');
      if (equals != std::string::npos) {
        values[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
      }
    }
    return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
  }

  // The window with the frame the window manager put around it (_NET_FRAME_EXTENTS), on the
  // screen. xwininfo, as xdotool adds the frame's offset once more to where the window is.
  Geometry frameGeometry() const {
    const std::string client = x_.run({"xwininfo", "-id", window_}).output;
    const std::string extents = property("_NET_FRAME_EXTENTS");
    auto valueAfter = [&client](const std::string& label) {
      const auto at = client.find(label);
      return at == std::string::npos ? -1 : std::atoi(client.c_str() + at + label.size());
    };
    int left = 0, right = 0, top = 0, bottom = 0;
    std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &left, &right,
                &top, &bottom);
    return {valueAfter("Absolute upper-left X:") - left, valueAfter("Absolute upper-left Y:") - top,
            valueAfter("Width:") + left + right, valueAfter("Height:") + top + bottom};
  }

  // Runs `command` with every word "WINDOW" standing for the program's window.
  void runOnWindow(std::vector<std::string> command) const {
    for (std::string& word : command) {
      if (word == "WINDOW") {
        word = window_;
      }
    }
    x_.run(command);
  }

  std::string property(const std::string& name) const {
    return x_.run({"xprop", "-id", window_, name}).output;
  }

  XwdImage screenshot() const {
    return XwdImage::parse(x_.run({"xwd", "-silent", "-id", window_}).output);
  }

  // The window once two looks a moment apart find the same pixels: a reload writes its caption
  // before its last repaint, which may reach the screen a little later on a busy machine.
  XwdImage settledScreenshot() const {
    XwdImage last = screenshot();
    waitUntil([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      XwdImage now = screenshot();
      const bool same = now == last;
      last = std::move(now);
      return same;
    });
    return last;
  }

  // Selects all of the text area's text with the keyboard and copies it; returns the clipboard.
  std::string copyAll() const {
    x_.run({"xdotool", "mousemove", "--window", window_, "400", "200", "click", "1"});
    x_.run({"xdotool", "key", "--clearmodifiers", "ctrl+a", "ctrl+c"});
    return x_.run({"xclip", "-o", "-selection", "clipboard"}).output;
  }

  std::string waitForClipboard(const std::string& expected) const {
    std::string copied;
    waitUntil([&] { return (copied = copyAll()) == expected; });
    return copied;
  }

  XSession x_;
  /// A command that runs the program given after it (prlimit with its options, say), the same
  /// process; empty: the program is started itself.
  std::vector<std::string> launcher_;
  std::unique_ptr<Process> program_;
  std::string window_;
};

}  // namespace e2e
