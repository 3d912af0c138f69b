// Usage: process_guard COMMAND [ARGUMENT...]
//
// Runs one command for an end-to-end test and makes sure that nothing it starts outlives the test,
// however the test ends. A test killed by CTest's timeout (SIGKILL) runs no destructor, and Xvfb,
// weston, the buses, the speech-dispatcher and Orca would go on running; so every child of a test
// is started through this guard, which stands between the test and the command:
//
// - The guard is a child subreaper (PR_SET_CHILD_SUBREAPER): whatever the command starts stays
//   below the guard, even a daemon that forks twice and leaves its session, as an orphan is
//   adopted by the nearest subreaper above it rather than by init.
// - Its standard input is a socket whose other end only the test holds. When the test lets the
//   command go, or ends by any means (the kernel then closes that end), the guard reads
//   end-of-file. That doesn't depend on which thread of the test started it, as the parent-death
//   signal does.
// - Then, or on SIGTERM, SIGINT or SIGHUP, the guard ends all that is below it: the command gets
//   SIGTERM and a few seconds to finish, and then every child of the guard is killed (SIGKILL) and
//   reaped, over and over, until it has none left. A process whose parent is killed becomes a
//   child of the guard before that parent can be reaped, so no child means nothing left below.
//   When the command ends by itself, what it leaves running is killed in the same way.
//
// The guard writes the command's process id, or why it couldn't start, to the socket, and exits
// with the command's exit code, or 128 + the signal that ended it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness/process_guard_report.h"
#include "tests/e2e/harness/process_table.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// What the command gets between SIGTERM and SIGKILL.
constexpr auto TerminationGrace = std::chrono::seconds(3);
constexpr int ChannelDescriptor = 0;

int exitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The processes whose parent is this one; one that ends while we look is simply not among them.
std::vector<pid_t> childrenOf(pid_t parent) {
  return e2e::processIdsWhere([parent](pid_t pid) { return e2e::parentOf(pid) == parent; });
}

class Guard {
 public:
  Guard() {
    sigemptyset(&handled_);
    for (const int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) {
      sigaddset(&handled_, signal);
    }
    // Blocked before the command starts, so that none is missed; read through a signalfd.
    sigprocmask(SIG_BLOCK, &handled_, nullptr);
    // The test may be gone when we report; that must not end us.
    signal(SIGPIPE, SIG_IGN);
    fcntl(ChannelDescriptor, F_SETFD, FD_CLOEXEC);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
  }

  // Starts the command with our descriptors but for the channel, its input being /dev/null, and
  // reports how that went.
  bool start(char** command) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &handled_);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int error = posix_spawnp(&command_, command[0], &actions, &attributes, command, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);

    const e2e::GuardReport report{error == 0 ? command_ : -1, error};
    send(ChannelDescriptor, &report, sizeof report, MSG_NOSIGNAL);
    if (error != 0) {
      return false;
    }
    // The command has its own copies; ours would keep a reader of its output waiting after the
    // command has ended.
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(null, 1);
    dup2(null, 2);
    close(3);
    if (null > 3) {
      close(null);
    }
    signals_ = signalfd(-1, &handled_, SFD_NONBLOCK | SFD_CLOEXEC);
    return true;
  }

  // Waits until the command ends or we are told to end it; then ends all below us.
  int run() {
    while (!commandStatus_) {
      pollfd events[] = {{ChannelDescriptor, POLLIN, 0}, {signals_, POLLIN, 0}};
      if (poll(events, 2, -1) < 0) {
        continue;
      }
      if (events[0].revents != 0 && channelClosed()) {
        break;
      }
      if (events[1].revents != 0 && takeSignals()) {
        break;
      }
    }
    if (!commandStatus_) {
      kill(command_, SIGTERM);
      waitForCommand(Clock::now() + TerminationGrace);
    }
    killAllBelow();
    return commandStatus_ ? exitCodeOf(*commandStatus_) : 128 + SIGKILL;
  }

 private:
  // The test has closed its end: it has ended, or it asks us to end the command.
  bool channelClosed() {
    char ignored[64];
    const ssize_t got = read(ChannelDescriptor, ignored, sizeof ignored);
    return got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
  }

  // Reaps what has ended; true when a signal asks us to end the command.
  bool takeSignals() {
    bool endAsked = false;
    signalfd_siginfo info;
    while (read(signals_, &info, sizeof info) == sizeof info) {
      endAsked = endAsked || info.ssi_signo != SIGCHLD;
    }
    reap(WNOHANG);
    return endAsked;
  }

  // Reaps ended children, the command's status kept; false when there are none to wait for.
  bool reap(int options) {
    while (true) {
      int status = 0;
      const pid_t ended = waitpid(-1, &status, options);
      if (ended < 0 && errno == EINTR) {
        continue;
      }
      if (ended <= 0) {
        return ended == 0;
      }
      if (ended == command_) {
        commandStatus_ = status;
      }
      if (options & WNOHANG) {
        continue;
      }
      return true;
    }
  }

  void waitForCommand(Clock::time_point deadline) {
    while (!commandStatus_ && Clock::now() < deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd readable{signals_, POLLIN, 0};
      if (poll(&readable, 1, static_cast<int>(std::max<long long>(left, 1))) > 0) {
        takeSignals();
      }
    }
  }

  void killAllBelow() {
    // Most commands leave nothing, and then there is no need to look.
    while (reap(WNOHANG)) {
      const std::vector<pid_t> children = childrenOf(getpid());
      for (const pid_t child : children) {
        kill(child, SIGKILL);
      }
      // With children killed, wait for one of them; with none seen, one may have been adopted
      // since we looked.
      if (children.empty()) {
        usleep(1000);
      } else {
        reap(0);
      }
    }
  }

  sigset_t handled_;
  int signals_ = -1;
  pid_t command_ = -1;
  std::optional<int> commandStatus_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    return 125;
  }
  Guard guard;
  if (!guard.start(argv + 1)) {
    return 127;
  }
  return guard.run();
}
