#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

/// Stands between one Wayland client and its compositor and passes their messages through both
/// ways, so that a test can send the client an event as the compositor would: on a headless
/// compositor nobody can click a window's close button, but the close event it leads to can be
/// sent all the same.
class WaylandProxy {
 public:
  /// Listens at `path` for one client and connects it to the compositor at `compositorPath`.
  /// Throws std::runtime_error when it can't listen.
  WaylandProxy(const std::filesystem::path& path, const std::filesystem::path& compositorPath);
  ~WaylandProxy();
  WaylandProxy(const WaylandProxy&) = delete;
  WaylandProxy& operator=(const WaylandProxy&) = delete;

  /// Sends the client an event without arguments, `opcode` of object `objectId`, between two of
  /// the compositor's messages.
  void sendEvent(std::uint32_t objectId, std::uint16_t opcode);

 private:
  void run();
  void acceptClient();
  /// Passes on what `from` sent, or only its whole messages so far; false when it has gone.
  bool forward(int from, int to, bool wholeMessagesOnly);
  void sendPendingEvents();

  std::filesystem::path compositorPath_;
  int listener_ = -1;
  int wake_ = -1;  // an eventfd: stop, or events to send
  int client_ = -1;
  int compositor_ = -1;
  std::string fromCompositor_;                  // the start of a message not yet whole
  std::vector<int> descriptorsFromCompositor_;  // received, not yet passed on
  std::mutex mutex_;
  std::string pendingEvents_;  // guarded by mutex_
  bool stopping_ = false;      // guarded by mutex_
  std::thread thread_;
};

}  // namespace e2e
