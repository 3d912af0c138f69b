#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "platform/file_system.h"
#include "shell/text_area/wrap_cache.h"
#include "text/log_text.h"

/// A whole read of a file's lines into a text of its own, made beside the window.
struct AsideRead {
  std::unique_ptr<text::LogText> text;  ///< what was read; none when the read failed
  std::exception_ptr failure;
  /// Its display lines, when a counter was given and they are no more than it may count.
  std::unique_ptr<WrapCache> counted;
};

/// Starts the reader's thread running `body`; throws (std::system_error, std::bad_alloc) when it
/// can't.
using StartReader = std::function<std::thread(std::function<void()> body)>;

/// Reads `file` into a fresh text with `limits` (and `place`, see text::LogText::readLines) on a
/// thread of its own, and runs the event loop until it is done: the window paints, scrolls and
/// answers meanwhile from what it shows, which the read doesn't touch. When the application quits
/// meanwhile, the read is stopped within a chunk and fails with text::ReadStopped. When no thread
/// can be started (`start`, else the usual way, fails), the read is made here. A `gentle` read's
/// thread runs at the lowest I/O and CPU priority. While the read goes on, `progress` hears every
/// `ProgressPeriod` how far it has come (0 to 1, of the bytes the file stores). With a `counter`
/// (WrapCache::twinForCounting), the text's display lines are counted too, up to `maxDisplayLines`,
/// before the read is done.
AsideRead readAside(platform::OpenFile& file, const text::ReadLimits& limits,
                    const text::FilePlace* place, bool gentle = false,
                    const std::function<void(double)>& progress = {},
                    std::unique_ptr<WrapCache> counter = nullptr, int maxDisplayLines = 0,
                    const StartReader& start = {});

/// How often a read aside tells how far it has come, in milliseconds.
inline constexpr int ProgressPeriod = 100;
