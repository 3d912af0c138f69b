/*
 * Measures how soon a window's event loop answers _NET_WM_PING messages sent over a separate X
 * connection. The constructor selects structure events on the root window, where the answers
 * arrive, and looks up the two atoms that mark them. answers() sends one ping and waits for
 * exactly that one; pingFor() sends them on a schedule and matches answers by number. Both draw
 * their numbers from sent_, so no number is used twice across calls until the counter wraps.
 */
#include "tests/e2e/harness/window_ping.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>

#include "tests/e2e/harness/x_atom.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Pings carry numbers from a base no window manager uses as a time stamp, so that the window
// manager's own pings and their answers are told apart.
constexpr std::uint32_t Base = 0xF0000000u;

// Base 0 accepts decimal and 0x-prefixed hexadecimal: "4194307" and "0x400003" name the same
// window. Text that isn't a number gives 0.
xcb_window_t windowOf(const std::string& id) {
  return static_cast<xcb_window_t>(std::strtoul(id.c_str(), nullptr, 0));
}

std::chrono::milliseconds inMilliseconds(Clock::duration duration) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration);
}

}  // namespace

WindowPing::WindowPing(const std::string& display)
    : connection_(xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr)) {
  if (xcb_connection_has_error(connection_)) {
    // A failed connection must be released too, and the destructor doesn't run when the
    // constructor throws.
    xcb_disconnect(connection_);
    throw std::runtime_error("no X display " + display);
  }
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  // The answer goes to the root window, to the clients that select structure events there: the
  // window manager (SubstructureRedirect), and this one (StructureNotify) beside it or on a
  // display without one.
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
  protocols_ = atomNamed(connection_, "WM_PROTOCOLS");
  ping_ = atomNamed(connection_, "_NET_WM_PING");
}

WindowPing::~WindowPing() {
  xcb_disconnect(connection_);
}

void WindowPing::send(std::uint32_t window, std::uint32_t number) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = protocols_;
  // The words the protocol lays down: its name, a time stamp that the client returns unchanged,
  // which carries our number here, and the window.
  message.data.data32[0] = ping_;
  message.data.data32[1] = number;
  message.data.data32[2] = window;
  // With an empty event mask the server delivers to the client that created the window, whatever
  // events it has selected.
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
  // xcb only buffers requests; without the flush the ping could stay here while we wait for its
  // answer.
  xcb_flush(connection_);
}

bool WindowPing::isAnswer(const void* event, std::uint32_t& number) const {
  const auto* generic = static_cast<const xcb_generic_event_t*>(event);
  // The top bit marks events that a client sent with SendEvent, as the answers are, so it is
  // masked off before comparing.
  if ((generic->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
    return false;
  const auto* answer = static_cast<const xcb_client_message_event_t*>(event);
  if (answer->type != protocols_ || answer->data.data32[0] != ping_)
    return false;
  number = answer->data.data32[1];
  return true;
}

void WindowPing::awaitEvents(std::chrono::milliseconds limit) {
  // A negative timeout would make poll() wait without end, so one already past becomes 0.
  pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
  ::poll(&descriptor, 1, static_cast<int>(std::max<long long>(limit.count(), 0)));
}

bool WindowPing::answers(const std::string& window, std::chrono::milliseconds patience) {
  const std::uint32_t number = Base + ++sent_;
  send(windowOf(window), number);
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    // Empties xcb's own queue before waiting: poll() sees only the socket, not events already read
    // from it.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
      std::uint32_t answered = 0;
      // A late answer to an earlier ping has another number and is dropped.
      if (isAnswer(event, answered) && answered == number)
        return true;
    }
    if (xcb_connection_has_error(connection_))
      return false;
    awaitEvents(std::chrono::milliseconds(5));
  }
  return false;
}

PingRound WindowPing::pingFor(const std::string& window, std::chrono::milliseconds duration,
                              std::chrono::milliseconds interval) {
  const xcb_window_t target = windowOf(window);
  std::map<std::uint32_t, Clock::time_point> waiting;
  PingRound round;
  Clock::duration longest{};
  const Clock::time_point start = Clock::now();
  Clock::time_point next = start;
  while (Clock::now() - start < duration) {
    const Clock::time_point now = Clock::now();
    if (now >= next) {
      const std::uint32_t number = Base + ++sent_;
      send(target, number);
      waiting[number] = now;
      ++round.sent;
      // Counted from the schedule, not from now, so that delays don't add up: at an interval of
      // 100 ms, a ping due at 100 but sent at 130 is followed by one due at 200.
      next += interval;
    }
    awaitEvents(inMilliseconds(next - Clock::now()));
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
      std::uint32_t number = 0;
      // Answers to pings from before this round aren't in the map and are ignored.
      const auto found = isAnswer(event, number) ? waiting.find(number) : waiting.end();
      if (found != waiting.end()) {
        longest = std::max(longest, Clock::now() - found->second);
        waiting.erase(found);
      }
    }
    if (xcb_connection_has_error(connection_))
      break;
  }
  // Without this a hung window would look quick: a ping sent 800 ms ago and still open raises
  // longest to at least 800 ms.
  for (const auto& [number, at] : waiting)
    longest = std::max(longest, Clock::now() - at);
  round.longest = inMilliseconds(longest);
  round.unanswered = waiting.size();
  return round;
}

}  // namespace e2e
