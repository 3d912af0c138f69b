#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace e2e {

/// What the X server knows of the windows on a display, asked on a connection of its own: which
/// belong to a process, their captions and sizes. Asking costs no process, where xdotool and xprop
/// cost one a question.
class XWindows {
 public:
  /// Connects to X display `display` (empty: $DISPLAY's); throws std::runtime_error when it
  /// can't.
  explicit XWindows(const std::string& display);
  ~XWindows();
  XWindows(const XWindows&) = delete;
  XWindows& operator=(const XWindows&) = delete;

  /// The windows process `pid` said are its own (_NET_WM_PID), the shown ones only when
  /// `shownOnly`, in the order of the window tree.
  std::vector<std::uint32_t> ofProcess(pid_t pid, bool shownOnly);
  /// A window's caption (_NET_WM_NAME, else WM_NAME); nullopt when the window is gone.
  std::optional<std::string> caption(std::uint32_t window);
  struct Size {
    int width = 0;
    int height = 0;
  };
  /// A window's inner size; nullopt when the window is gone.
  std::optional<Size> size(std::uint32_t window);

 private:
  void collect(std::uint32_t parent, pid_t pid, bool shownOnly, std::vector<std::uint32_t>& found);
  std::optional<std::string> textProperty(std::uint32_t window, std::uint32_t property,
                                          std::uint32_t type);

  xcb_connection_t* connection_;
  std::uint32_t root_ = 0;
  std::uint32_t pidAtom_ = 0;
  std::uint32_t nameAtom_ = 0;
  std::uint32_t utf8Atom_ = 0;
};

}  // namespace e2e
