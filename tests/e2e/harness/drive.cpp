// Usage: drive COMMAND ARGUMENT...
//
// The real program driven from a shell script as the end-to-end tests drive it, for ./bench.sh:
// the same X session, the same keys and clicks, the same reading of /proc and the same ping. A
// step that waits takes no process while it waits, so that it takes no CPU from the program it
// watches. Times are the wall clock's, in ns since the epoch, as bash's EPOCHREALTIME gives them.
//
//   session                       an X display with a window manager, as each test has: prints
//                                 DISPLAY=:N, and keeps both until told to end (SIGTERM)
//   window PID SECONDS [TEXT]     waits for a shown window of process PID whose caption holds
//                                 TEXT; prints its id, or nothing and fails
//   caption-shows PID FILE SECONDS  waits until a caption of PID reads "... -> FILE " and the
//                                 time it was read at; prints when it first did
//   idle PID SINCE SECONDS        waits until PID has used no CPU for 500 ms, counting from SINCE;
//                                 prints when it last did, or nothing when it kept working
//   cpu PID                       CPU time (ns) of all PID's threads, those ended too
//   threads-cpu PID               CPU time (ns) of PID's living threads, to the nanosecond
//   peak-memory PID               PID's peak resident memory (kB, VmHWM)
//   resident-memory PID           PID's resident memory now (kB, VmRSS)
//   size WINDOW                   WIDTH=... and HEIGHT=..., as shell assignments
//   activate WINDOW               raises WINDOW and gives it the focus
//   key KEY...                    keys to the window with the focus (as xdotool names them)
//   key-to WINDOW KEY...          keys to WINDOW
//   click WINDOW X Y BUTTON       a click of BUTTON at X Y in WINDOW
//   screenshot WINDOW             a hash of what WINDOW shows, to tell whether it changed
//   ping WINDOW SECONDS [MS]      pings WINDOW every MS (50) for SECONDS as a window manager
//                                 does; prints the longest wait (ms), pings sent, unanswered

#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness/process.h"
#include "tests/e2e/harness/process_table.h"
#include "tests/e2e/harness/window_ping.h"
#include "tests/e2e/harness/x_session.h"
#include "tests/e2e/harness/x_windows.h"

namespace {

using namespace std::chrono_literals;
using e2e::XWindows;

long long wallClockNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::chrono::milliseconds secondsOf(const std::string& text) {
  return std::chrono::milliseconds(
      static_cast<long long>(std::strtod(text.c_str(), nullptr) * 1000));
}

pid_t pidOf(const std::string& text) {
  return static_cast<pid_t>(std::strtol(text.c_str(), nullptr, 10));
}

// Polls `found` every `interval` until it holds or `limit` has passed.
bool pollUntil(const std::function<bool()>& found, std::chrono::milliseconds limit,
               std::chrono::milliseconds interval) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!found()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

int session() {
  sigset_t ends;
  sigemptyset(&ends);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    sigaddset(&ends, signal);
  // Blocked before the session starts, so that an early one is only taken once it is up.
  sigprocmask(SIG_BLOCK, &ends, nullptr);
  const e2e::XSession x;
  std::cout << "DISPLAY=" << *x.environment().at("DISPLAY") << std::endl;
  int signal = 0;
  sigwait(&ends, &signal);
  return 0;
}

int window(const std::vector<std::string>& words) {
  XWindows windows("");
  const pid_t pid = pidOf(words.at(0));
  const std::string text = words.size() > 2 ? words[2] : "";
  std::uint32_t seen = 0;
  const bool found = pollUntil(
      [&] {
        for (const std::uint32_t candidate : windows.ofProcess(pid, true)) {
          const std::optional<std::string> caption = windows.caption(candidate);
          if (caption && caption->find(text) != std::string::npos) {
            seen = candidate;
            return true;
          }
        }
        return false;
      },
      secondsOf(words.at(1)), 20ms);
  if (!found)
    return 1;
  std::cout << seen << '\n';
  return 0;
}

// "... -> FILE HH:MM:SS": the caption shows the time FILE was read at once it is shown.
int captionShows(const std::vector<std::string>& words) {
  XWindows windows("");
  const pid_t pid = pidOf(words.at(0));
  const std::string shown = " -> " + words.at(1) + " ";
  const bool found = pollUntil(
      [&] {
        for (const std::uint32_t candidate : windows.ofProcess(pid, false)) {
          const std::string caption = windows.caption(candidate).value_or("");
          const auto at = caption.find(shown);
          if (at != std::string::npos && at + shown.size() < caption.size() &&
              std::isdigit(static_cast<unsigned char>(caption[at + shown.size()])))
            return true;
        }
        return false;
      },
      secondsOf(words.at(2)), 50ms);
  if (!found)
    return 1;
  std::cout << wallClockNs() << '\n';
  return 0;
}

int idle(const std::vector<std::string>& words) {
  const pid_t pid = pidOf(words.at(0));
  long long lastChange = std::atoll(words.at(1).c_str());
  const long long deadline = wallClockNs() + secondsOf(words.at(2)).count() * 1'000'000;
  auto lastUsed = e2e::processCpuTime(pid);
  while (true) {
    const long long now = wallClockNs();
    if (now - lastChange >= 500'000'000)
      break;
    if (now > deadline || !lastUsed)
      return 1;
    std::this_thread::sleep_for(10ms);
    const auto used = e2e::processCpuTime(pid);
    if (used != lastUsed) {
      lastUsed = used;
      lastChange = wallClockNs();
    }
  }
  std::cout << lastChange << '\n';
  return 0;
}

// A "NAME:   VALUE kB" line of /proc/PID/status.
int memory(const std::vector<std::string>& words, const std::string& name) {
  const std::string status = e2e::processFile(pidOf(words.at(0)), "status");
  const auto at = status.find("\n" + name + ":");
  if (at == std::string::npos)
    return 1;
  std::cout << std::atoll(status.c_str() + at + name.size() + 2) << '\n';
  return 0;
}

int size(const std::vector<std::string>& words) {
  XWindows windows("");
  const auto found = windows.size(static_cast<std::uint32_t>(std::stoul(words.at(0))));
  if (!found)
    return 1;
  std::cout << "WIDTH=" << found->width << "\nHEIGHT=" << found->height << '\n';
  return 0;
}

// An X client through the harness, as the tests run theirs.
int client(std::vector<std::string> command, std::chrono::milliseconds limit = 5s) {
  const e2e::CommandResult result = e2e::runCommand(command, {}, limit);
  std::cout << result.output;
  return result.exitCode.value_or(124);
}

int screenshot(const std::vector<std::string>& words) {
  const e2e::CommandResult image = e2e::runCommand({"xwd", "-silent", "-id", words.at(0)}, {});
  std::printf("%zx\n", std::hash<std::string>{}(image.output));
  return 0;
}

int ping(const std::vector<std::string>& words) {
  e2e::WindowPing pinger("");
  const auto interval =
      std::chrono::milliseconds(words.size() > 2 ? std::atoi(words[2].c_str()) : 50);
  const e2e::PingRound round = pinger.pingFor(words.at(0), secondsOf(words.at(1)), interval);
  std::cout << round.longest.count() << ' ' << round.sent << ' ' << round.unanswered << '\n';
  return 0;
}

int run(const std::string& command, const std::vector<std::string>& words) {
  if (command == "session")
    return session();
  if (command == "window")
    return window(words);
  if (command == "caption-shows")
    return captionShows(words);
  if (command == "idle")
    return idle(words);
  if (command == "cpu") {
    const auto used = e2e::processCpuTime(pidOf(words.at(0)));
    std::cout << (used ? used->count() : 0) << '\n';
    return used ? 0 : 1;
  }
  if (command == "threads-cpu") {
    std::cout << e2e::livingThreadsCpuTime(pidOf(words.at(0))).count() << '\n';
    return 0;
  }
  if (command == "peak-memory")
    return memory(words, "VmHWM");
  if (command == "resident-memory")
    return memory(words, "VmRSS");
  if (command == "size")
    return size(words);
  if (command == "activate")
    return client({"xdotool", "windowactivate", "--sync", words.at(0)});
  if (command == "key") {
    std::vector<std::string> keys = {"xdotool", "key", "--clearmodifiers"};
    keys.insert(keys.end(), words.begin(), words.end());
    return client(keys);
  }
  if (command == "key-to") {
    std::vector<std::string> keys = {"xdotool", "key", "--window", words.at(0)};
    keys.insert(keys.end(), words.begin() + 1, words.end());
    return client(keys);
  }
  if (command == "click")
    return client({"xdotool", "mousemove", "--window", words.at(0), words.at(1), words.at(2),
                   "click", words.at(3)});
  if (command == "screenshot")
    return screenshot(words);
  if (command == "ping")
    return ping(words);
  std::cerr << "drive: no command " << command << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: drive COMMAND ARGUMENT... (see drive.cpp)\n";
    return 2;
  }
  try {
    return run(argv[1], std::vector<std::string>(argv + 2, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "drive " << argv[1] << ": " << error.what() << '\n';
    return 2;
  }
}
