#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "core/snapshot.h"
#include "core/window_operations.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/file_system.h"
#include "platform/time_format.h"

namespace core {

/// An unchanged file is read again once this much time (in days) has passed since the last reload.
inline constexpr long double ForcedReloadAge = 30.0L / 86'400.0L;

/// Which file is watched and when it was last read. One instance lives for the whole run.
struct WatcherState {
  std::string WatchedFileName;
  std::string TitleText;
  platform::DateTime LastFileAge = 0;
  platform::DateTime LastReloadTime = 0;
  /// Size and identity of the watched file as seen at the start of the most recent reload.
  std::uint64_t LastFileSize = 0;
  platform::FileIdentity LastFileIdentity;
  /// The file's status change time then: a rewrite whose writer put the last-write time back
  /// still moves it.
  std::int64_t LastFileChange = 0;
};

/// Decides on every poll tick whether to read the file again and shows the result in the window.
class FileWatcher {
 public:
  FileWatcher(WindowOperations& window, const platform::FileSystem& files,
              const platform::Clock& clock, platform::TimeFormat timeFormat);

  /// Run once when the window is created, with the first command-line argument.
  void start(const std::string& firstArgument);

  /// Run for every poll timer event. Errors of the reload end up in the text area; only errors of
  /// the timer itself leave this function.
  void tick();

  const WatcherState& state() const { return state_; }

  /// The file is read again at the next tick, whatever its stamps say: the window found that it
  /// no longer holds the lines read last.
  void requestReload() { reloadRequested_ = true; }
  /// The window couldn't read the file's lines, for `message`, outside a tick: the text area
  /// shows the error line, as for a reload that failed, and the next reload comes as it would.
  void showReadError(const std::string& message) { showError(message); }

 private:
  /// The guarded part of a tick; an error of ending the batch update after a failed reload goes
  /// to `cleanupFailure`.
  void checkAndReload(std::exception_ptr& cleanupFailure);
  /// Why the file is to be read now, or none when it isn't.
  std::optional<ReloadCause> reloadCause(const platform::FileStatus& file) const;
  void showError(const std::string& message);
  /// Opens the file and has the window start reading it before the first tick, so that the first
  /// view needn't wait for the tick and then for the whole read.
  void startReadAhead();
  /// The read started ahead, when it is a read of `file` as the tick sees it; else it is stopped.
  std::optional<Snapshot> takeReadAhead(const platform::FileStatus* file);

  WindowOperations& window_;
  const platform::FileSystem& files_;
  const platform::Clock& clock_;
  platform::TimeFormat timeFormat_;
  WatcherState state_;
  bool reloadRequested_ = false;
  /// The snapshot read ahead, and the file's status looked at right before it was opened.
  std::optional<Snapshot> readAhead_;
  platform::FileStatus readAheadStatus_;
};

}  // namespace core
