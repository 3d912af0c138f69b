/*
 * Runs a headless weston in a temporary runtime directory and takes pictures of its screen. The
 * constructor prepares the environment, launches weston with it and returns only once its socket
 * accepts connections; then it adds the variables that lead clients there. Weston's log, its
 * socket and the screenshots all live in that one directory, which the destructor removes after
 * ending the compositor.
 */
#include "tests/e2e/harness/wayland_session.h"

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/e2e/harness/x_session.h"

namespace e2e {
namespace {

std::filesystem::path makeTemporaryDirectory() {
  // mkdtemp makes it private (0700), as a runtime directory must be.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "zeilwacht-wayland-XXXXXX").string();
  // Writes the final name over the X's, so pattern holds the directory's real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  }
  return pattern;
}

// Whether something accepts connections at `path`: the socket file exists before weston listens.
bool accepts(const std::filesystem::path& path) {
  const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool connected =
      connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(descriptor);
  return connected;
}

}  // namespace

WaylandSession::WaylandSession() : directory_(makeTemporaryDirectory()) {
  // Must be set before the launch: weston creates its socket in this directory, where socketPath()
  // looks for it.
  environment_["XDG_RUNTIME_DIR"] = directory_.string();
  environment_["XDG_CONFIG_HOME"] = (directory_ / "config").string();
  environment_["XDG_CACHE_HOME"] = (directory_ / "cache").string();
  environment_["QT_QPA_PLATFORM"] = std::nullopt;
  environment_["DISPLAY"] = std::nullopt;

  // --debug offers the screenshot protocol; pixman draws into memory, so there is something to
  // take a screenshot of.
  compositor_ = std::make_unique<Process>(
      Launch{{"weston", "--backend=headless-backend.so", "--use-pixman", "--width=1280",
              "--height=1024", "--idle-time=0", "--debug", std::string("--socket=") + SocketName},
             environment_,
             directory_.string(),
             (directory_ / "weston.log").string(),
             -1});
  if (!waitUntil([this] { return accepts(socketPath(SocketName)); }, std::chrono::seconds(15))) {
    throw std::runtime_error("weston did not come up:\n" + log());
  }
  // Meant for the clients that are given environment(); weston was launched before these were set.
  environment_["WAYLAND_DISPLAY"] = SocketName;
  environment_["XDG_SESSION_TYPE"] = "wayland";
}

WaylandSession::~WaylandSession() {
  // Ended first, so that weston isn't still writing its log while the directory is removed.
  compositor_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string WaylandSession::log() const {
  std::ifstream file(directory_ / "weston.log");
  return std::string(std::istreambuf_iterator<char>(file), {});
}

QImage WaylandSession::screenshot() const {
  // weston-screenshooter writes one PNG into its working directory.
  const std::filesystem::path shots = directory_ / "screenshots";
  std::error_code ignored;
  // Starting from an empty directory means that a file found below is from this call, not an
  // earlier one.
  std::filesystem::remove_all(shots, ignored);
  std::filesystem::create_directory(shots);
  Launch launch{{"weston-screenshooter"}, environment_, shots.string(), "", -1};
  Process shooter(launch);
  if (shooter.waitForExit(std::chrono::seconds(10)) != 0) {
    return {};
  }
  // Returns in its first round with the one picture; if nothing was written, the loop is skipped
  // and the image is null.
  for (const auto& entry : std::filesystem::directory_iterator(shots)) {
    return QImage(QString::fromStdString(entry.path().string()));
  }
  return {};
}

}  // namespace e2e
