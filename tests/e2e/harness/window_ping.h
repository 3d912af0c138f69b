#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

struct xcb_connection_t;

namespace e2e {

/// What a round of pings found: the longest wait for an answer, a ping never answered counting
/// until the round's end.
struct PingRound {
  std::chrono::milliseconds longest{};
  unsigned sent = 0;
  std::size_t unanswered = 0;
};

/// The window manager's ping (_NET_WM_PING) sent to a window from a connection of its own: a
/// toolkit answers it from its event loop, so an answer tells that the loop runs, and how long it
/// took tells how long the window leaves its user waiting.
class WindowPing {
 public:
  /// Connects to X display `display` (empty: $DISPLAY's); throws std::runtime_error when it
  /// can't.
  explicit WindowPing(const std::string& display);
  ~WindowPing();
  WindowPing(const WindowPing&) = delete;
  WindowPing& operator=(const WindowPing&) = delete;

  /// Pings `window` (an id as xdotool prints it) and waits up to `patience` for its answer.
  bool answers(const std::string& window, std::chrono::milliseconds patience);

  /// Pings `window` every `interval` for `duration`, not waiting for one answer before the next
  /// ping.
  PingRound pingFor(const std::string& window, std::chrono::milliseconds duration,
                    std::chrono::milliseconds interval);

 private:
  // Sends ping number `number` to `window`.
  void send(std::uint32_t window, std::uint32_t number);
  // The number of the ping an event answers, if it is an answer to a ping.
  bool isAnswer(const void* event, std::uint32_t& number) const;
  // Waits up to `limit` for the connection to have something to read.
  void awaitEvents(std::chrono::milliseconds limit);

  xcb_connection_t* connection_;
  unsigned root_ = 0;
  unsigned protocols_ = 0;
  unsigned ping_ = 0;
  unsigned sent_ = 0;
};

}  // namespace e2e
