#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "platform/file_system.h"
#include "shell/text_area/work_behind.h"
#include "text/log_text.h"

/// A whole read of a file's lines into a text of its own, made beside the window.
struct AsideRead {
  std::unique_ptr<text::LogText> text;  ///< what was read; none when the read failed
  std::exception_ptr failure;
};

/// A read of `file`'s lines into a fresh text with `limits` (and `place`, see
/// text::LogText::readLines) on a thread of its own, from the moment it is made. Dropped before it
/// is done, it stops within a chunk. A `gentle` read's thread runs at the lowest I/O and CPU
/// priority. The file and the place must outlive it.
class AsideReader {
 public:
  /// Throws when no thread can be started (`start`, else the usual way, fails): std::system_error,
  /// or std::bad_alloc when there isn't even the memory to say what it is to run.
  AsideReader(platform::OpenFile& file, const text::ReadLimits& limits,
              const text::FilePlace* place, bool gentle = false,
              const spread_count::StartThread& start = {});
  AsideReader(const AsideReader&) = delete;
  AsideReader& operator=(const AsideReader&) = delete;

  /// Runs the event loop until the read is done, and gives it: the window paints, scrolls and
  /// answers meanwhile from what it shows, which the read doesn't touch. When the application
  /// quits meanwhile, the read is stopped and fails with text::ReadStopped. While the read goes
  /// on, `progress` hears every `ProgressPeriod` how far it has come (0 to 1, of the bytes the
  /// file stores). Once only.
  AsideRead finish(const std::function<void(double)>& progress = {});

 private:
  std::atomic<std::uint64_t> taken_ = 0;
  const double whole_;
  AsideRead read_;
  /// The read's thread: its stop and its end; stopped and joined before the rest goes.
  WorkBehind work_;
};

/// Reads `file` as an AsideReader does and finishes the read; when no thread can be started, the
/// read is made here.
AsideRead readAside(platform::OpenFile& file, const text::ReadLimits& limits,
                    const text::FilePlace* place, bool gentle = false,
                    const std::function<void(double)>& progress = {},
                    const spread_count::StartThread& start = {});

/// How often a read aside tells how far it has come, in milliseconds.
inline constexpr int ProgressPeriod = 100;
