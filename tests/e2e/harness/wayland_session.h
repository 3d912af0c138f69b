#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <QImage>

#include "tests/e2e/harness/process.h"

namespace e2e {

/// A private Wayland desktop for one test: weston on its headless backend, 1280 x 1024, drawing in
/// memory, in a runtime directory of its own. Ended when this goes away.
class WaylandSession {
 public:
  /// Throws std::runtime_error when the compositor doesn't come up.
  WaylandSession();
  ~WaylandSession();
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  /// The environment a client of this compositor needs: a Wayland session, and no X11.
  const EnvironmentChanges& environment() const { return environment_; }
  /// Where a client socket called `name` lives; WAYLAND_DISPLAY names the compositor's.
  std::filesystem::path socketPath(const std::string& name) const { return directory_ / name; }
  /// The compositor's socket name.
  static constexpr const char* SocketName = "wayland-test";
  /// What the whole screen shows now; a null image when it can't be taken.
  QImage screenshot() const;
  /// What weston wrote.
  std::string log() const;
  const std::filesystem::path& directory() const { return directory_; }

 private:
  std::filesystem::path directory_;
  EnvironmentChanges environment_;
  std::unique_ptr<Process> compositor_;
};

}  // namespace e2e
