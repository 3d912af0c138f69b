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
//   key-paints WINDOW X Y WIDTH HEIGHT SECONDS KEY
//                                 sends KEY (a letter, a digit or "space") to the window with the
//                                 focus and watches what WINDOW shows in the rectangle X Y WIDTH
//                                 HEIGHT for SECONDS; prints when (ms after the key) the rectangle
//                                 first showed what it shows at the end, or "-" when that is what
//                                 it showed before, and how many paints reached it; then a line
//                                 per paint: its ms, and "end" when it showed the end's picture

#include <poll.h>
#include <signal.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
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

// The keycode that types `keysym` without a modifier, or 0.
xcb_keycode_t keycodeOf(xcb_connection_t* connection, xcb_keysym_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
      xcb_get_keyboard_mapping_reply(
          connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr),
      &std::free);
  if (!mapping)
    return 0;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  for (int at = 0; at < count; ++at)
    if (keysyms[at * mapping->keysyms_per_keycode] == keysym)
      return static_cast<xcb_keycode_t>(setup->min_keycode + at);
  return 0;
}

// What a window shows in a rectangle: the X server paints nothing between the requests of one
// client, so the paints that damage told of before are all in it.
std::string pictureOf(xcb_connection_t* connection, xcb_window_t window,
                      const xcb_rectangle_t& area) {
  const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
      xcb_get_image_reply(connection,
                          xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, area.x,
                                        area.y, area.width, area.height, ~0u),
                          nullptr),
      &std::free);
  if (!image)
    throw std::runtime_error("the window's picture can't be had");
  return {reinterpret_cast<const char*>(xcb_get_image_data(image.get())),
          static_cast<std::size_t>(xcb_get_image_data_length(image.get()))};
}

// The key is sent through XTEST, as xdotool sends it, but from the process that watches: the time
// is taken right before it, without a process started in between. Each paint into the rectangle
// is told by the DAMAGE extension; once the events that came are read, the rectangle's picture is
// taken, and a paint counts from the last of them. So a paint is timed when the X server has
// drawn it, which is at the latest when the screen shows it.
int keyPaints(const std::vector<std::string>& words) {
  const auto window = static_cast<xcb_window_t>(std::stoul(words.at(0)));
  const xcb_rectangle_t area{static_cast<std::int16_t>(std::stoi(words.at(1))),
                             static_cast<std::int16_t>(std::stoi(words.at(2))),
                             static_cast<std::uint16_t>(std::stoi(words.at(3))),
                             static_cast<std::uint16_t>(std::stoi(words.at(4)))};
  const auto watched = secondsOf(words.at(5));
  const std::string key = words.at(6);
  if (key != "space" && (key.size() != 1 || !std::isalnum(static_cast<unsigned char>(key[0]))))
    throw std::runtime_error("a key of one letter or digit, or space, not " + key);
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(
      xcb_connect(nullptr, nullptr), &xcb_disconnect);
  xcb_connection_t* const connection = owned.get();
  if (xcb_connection_has_error(connection))
    throw std::runtime_error("no X display");
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection, &xcb_damage_id);
  const xcb_query_extension_reply_t* test = xcb_get_extension_data(connection, &xcb_test_id);
  if (!damage || !damage->present || !test || !test->present)
    throw std::runtime_error("the X server has no DAMAGE or no XTEST");
  // The extension serves a client only once it has told its version.
  std::free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1),
                                           nullptr));

  const bool capital = std::isupper(static_cast<unsigned char>(key[0])) != 0;
  const xcb_keycode_t keycode = keycodeOf(
      connection,
      key == "space" ? 0x20
                     : static_cast<xcb_keysym_t>(std::tolower(static_cast<unsigned char>(key[0]))));
  const xcb_keycode_t shift = capital ? keycodeOf(connection, 0xffe1) : 0;  // Shift_L
  if (keycode == 0 || (capital && shift == 0))
    throw std::runtime_error("no keycode types " + key);

  const xcb_damage_damage_t watch = xcb_generate_id(connection);
  xcb_damage_create(connection, watch, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
  const std::string before = pictureOf(connection, window, area);
  while (xcb_generic_event_t* stale = xcb_poll_for_event(connection))
    std::free(stale);

  using Clock = std::chrono::steady_clock;
  const auto fake = [&](std::uint8_t type, xcb_keycode_t code) {
    xcb_test_fake_input(connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  };
  const Clock::time_point sent = Clock::now();
  if (capital)
    fake(XCB_KEY_PRESS, shift);
  fake(XCB_KEY_PRESS, keycode);
  fake(XCB_KEY_RELEASE, keycode);
  if (capital)
    fake(XCB_KEY_RELEASE, shift);
  xcb_flush(connection);

  struct Paint {
    double ms;
    std::string picture;
  };
  std::vector<Paint> paints;
  const Clock::time_point end = sent + watched;
  for (Clock::time_point now = sent; now < end; now = Clock::now()) {
    pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
    poll(&readable, 1,
         static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count()));
    bool painted = false;
    Clock::time_point last;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      if ((event->response_type & 0x7f) == damage->first_event + XCB_DAMAGE_NOTIFY) {
        const auto* told = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
        const xcb_rectangle_t& hit = told->area;
        if (hit.x < area.x + area.width && hit.x + hit.width > area.x &&
            hit.y < area.y + area.height && hit.y + hit.height > area.y) {
          painted = true;
          last = Clock::now();
        }
      }
      std::free(event);
    }
    if (xcb_connection_has_error(connection))
      throw std::runtime_error("the X display went away");
    if (painted)
      paints.push_back({std::chrono::duration<double, std::milli>(last - sent).count(),
                        pictureOf(connection, window, area)});
  }
  const std::string shown = pictureOf(connection, window, area);
  xcb_damage_destroy(connection, watch);
  xcb_flush(connection);

  const auto first = std::find_if(paints.begin(), paints.end(), [&](const Paint& paint) {
    return paint.picture == shown && shown != before;
  });
  if (first == paints.end())
    std::printf("- %zu\n", paints.size());
  else
    std::printf("%.1f %zu\n", first->ms, paints.size());
  for (const Paint& paint : paints)
    std::printf("%.1f%s\n", paint.ms, paint.picture == shown ? " end" : "");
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
  if (command == "key-paints")
    return keyPaints(words);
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
