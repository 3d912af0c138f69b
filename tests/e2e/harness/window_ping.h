#pragma once

#include <chrono>
#include <string>

struct xcb_connection_t;

namespace e2e {

/// The window manager's ping (_NET_WM_PING) sent to a window from a connection of its own: a
/// toolkit answers it from its event loop, so an answer tells that the loop runs.
class WindowPing {
 public:
  /// Connects to X display `display`; throws std::runtime_error when it can't.
  explicit WindowPing(const std::string& display);
  ~WindowPing();
  WindowPing(const WindowPing&) = delete;
  WindowPing& operator=(const WindowPing&) = delete;

  /// Pings `window` (an id as xdotool prints it) and waits up to `patience` for its answer.
  bool answers(const std::string& window, std::chrono::milliseconds patience);

 private:
  xcb_connection_t* connection_;
  unsigned root_ = 0;
  unsigned protocols_ = 0;
  unsigned ping_ = 0;
  unsigned sent_ = 0;
};

}  // namespace e2e
