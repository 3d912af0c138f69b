/*
 * Sets up a private X desktop: Xvfb as the server and openbox as its window manager, with logs and
 * settings in a temporary directory. Xvfb picks a free display number itself and reports it
 * through a pipe; only then can DISPLAY be set and openbox be started on it. The constructor
 * returns once a root window property shows that openbox is managing. run() gives commands the
 * same environment, and waitUntil() is the polling loop for such waits.
 */
#include "tests/e2e/harness/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto StartLimit = std::chrono::seconds(15);

std::filesystem::path makeTemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zeilwacht-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  }
  return pattern;
}

// Owns both ends of a pipe.
class Pipe {
 public:
  Pipe() {
    // Close-on-exec, so that other programs started meanwhile don't inherit the ends; the write
    // end is handed to Xvfb explicitly.
    if (pipe2(ends_, O_CLOEXEC) != 0) {
      throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
  }
  ~Pipe() {
    close(ends_[0]);
    close(ends_[1]);
  }
  // A copy would close the same two descriptors a second time.
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int readEnd() const { return ends_[0]; }
  int writeEnd() const { return ends_[1]; }

 private:
  int ends_[2];
};

// Xvfb writes the display number it took, then a newline, to the descriptor -displayfd names.
std::string readDisplayNumber(int descriptor) {
  const auto deadline = Clock::now() + StartLimit;
  std::string number;
  while (Clock::now() < deadline) {
    pollfd readable{descriptor, POLLIN, 0};
    // Waits in steps of 100 ms so that the deadline is checked again; an interrupted poll() is
    // simply repeated.
    if (poll(&readable, 1, 100) <= 0) {
      continue;
    }
    char c = 0;
    if (read(descriptor, &c, 1) != 1) {
      break;
    }
    if (c == '\n') {
      return number;
    }
    number += c;
  }
  throw std::runtime_error("Xvfb did not report a display number");
}

}  // namespace

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (true) {
    // Tested before the deadline, so it runs at least once even with a limit of 0, and once more
    // after the last sleep.
    if (condition()) {
      return true;
    }
    if (Clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

XSession::XSession(const std::string& screen) : directory_(makeTemporaryDirectory()) {
  {
    // The block closes our ends of the pipe as soon as the number has been read.
    Pipe displayNumber;
    server_ = std::make_unique<Process>(
        Launch{{"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                // Without this the server resets whenever its last client leaves, and a client that
                // connects during the reset is turned away.
                "-noreset"},
               {},
               "",
               (directory_ / "xvfb.log").string(),
               displayNumber.writeEnd()});
    std::string display = readDisplayNumber(displayNumber.readEnd());
    // Xvfb reports "99" without a colon; clients need ":99".
    display.insert(0, 1, ':');
    environment_["DISPLAY"] = display;
  }
  // Qt must talk to this display, and the window manager must not read the user's settings.
  environment_["QT_QPA_PLATFORM"] = std::nullopt;
  environment_["WAYLAND_DISPLAY"] = std::nullopt;
  environment_["XDG_CONFIG_HOME"] = (directory_ / "config").string();
  environment_["XDG_CACHE_HOME"] = (directory_ / "cache").string();

  windowManager_ = std::make_unique<Process>(Launch{
      {"openbox", "--sm-disable"}, environment_, "", (directory_ / "openbox.log").string(), -1});
  // The window manager sets this property when it takes over; until then xprop's output has no
  // "window id".
  const bool managed = waitUntil(
      [this] {
        return run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).output.find("window id") !=
               std::string::npos;
      },
      StartLimit);
  if (!managed) {
    throw std::runtime_error("the window manager did not come up:\n" + log("openbox.log"));
  }
}

XSession::~XSession() {
  // The reverse of the start: openbox is a client of the server, and both keep their logs in the
  // directory removed last.
  windowManager_.reset();
  server_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string XSession::log(const std::string& name) const {
  // A file that can't be opened yields an empty string, so a failure message can still be built.
  std::ifstream file(directory_ / name);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

CommandResult XSession::run(const std::vector<std::string>& command,
                            std::chrono::milliseconds limit) const {
  return runCommand(command, environment_, limit);
}

}  // namespace e2e
