#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "shell/text_area/spread_count.h"

/// Work run on a thread of its own beside the window, such as a count over a text that only the
/// window's thread changes: it is told to stop when what it makes is no longer wanted (and must
/// look at `stop` often), and tells when it has ended, through an atomic that the window's thread
/// looks at (a hand-over through Qt's event queue is one ThreadSanitizer can't see). Whoever
/// changes what it reads stops it first.
class WorkBehind {
 public:
  using Work = std::function<void(const std::atomic<bool>& stop)>;

  /// Starts `work` (which catches what it throws). Throws std::system_error when no thread can be
  /// started.
  explicit WorkBehind(Work work,
                      const spread_count::StartThread& start = spread_count::startThread);
  /// Stops the work and waits for its thread.
  ~WorkBehind() { stop(); }
  WorkBehind(const WorkBehind&) = delete;
  WorkBehind& operator=(const WorkBehind&) = delete;

  /// Whether the work has ended; what it made may be taken then.
  bool ended() const { return ended_.load(std::memory_order_acquire); }
  /// Tells the work to stop and waits for its thread: what it made may be taken then.
  void stop();

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<bool> ended_ = false;
  std::jthread thread_;
};
