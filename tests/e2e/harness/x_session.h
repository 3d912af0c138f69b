#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness/process.h"

namespace e2e {

/// Polls `condition` every few milliseconds until it holds or `limit` has passed.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

/// A private X display for one test: an Xvfb server on a free display number, 1280 x 1024 unless
/// told otherwise, with a window manager on it. Both are ended when this goes away.
class XSession {
 public:
  /// `screen` is Xvfb's "WIDTHxHEIGHTxDEPTH". Throws std::runtime_error when the server or the
  /// window manager doesn't come up.
  explicit XSession(const std::string& screen = "1280x1024x24");
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  /// The environment a client of this display needs.
  const EnvironmentChanges& environment() const { return environment_; }
  /// Runs an X client such as xdotool or xprop on this display, for at most `limit`.
  CommandResult run(const std::vector<std::string>& command,
                    std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
  /// What the server ("xvfb.log") or the window manager ("openbox.log") wrote.
  std::string log(const std::string& name) const;
  /// A directory of this session's own, removed with it.
  const std::filesystem::path& directory() const { return directory_; }

 private:
  std::filesystem::path directory_;
  EnvironmentChanges environment_;
  std::unique_ptr<Process> server_;
  std::unique_ptr<Process> windowManager_;
};

}  // namespace e2e
