// A nested event loop runs while the read goes on. That is safe here because the read touches
// nothing the window's events do: it fills a text of its own from a file the window doesn't read
// meanwhile, and the poll timer is off, so no reload can start inside. The loop ends when it sees
// the reader's end, or when the application quits, which ends every loop of the thread; the
// reader is then stopped, and joined, before anything it uses goes away.

#include "shell/text_area/aside_read.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include <QEventLoop>
#include <QTimer>

#include "platform/thread_priority.h"

namespace {

// How often the event loop looks whether the read has ended, in milliseconds.
constexpr int EndLookPeriod = 5;

AsideRead readNow(platform::OpenFile& file, text::ReadLimits limits, const text::FilePlace* place,
                  const std::atomic<bool>* stop) {
  AsideRead read;
  limits.stop = stop;
  try {
    auto text = std::make_unique<text::LogText>();
    text->readLines(file, limits, place);
    read.text = std::move(text);
  } catch (...) {
    read.failure = std::current_exception();
  }
  return read;
}

}  // namespace

AsideReader::AsideReader(platform::OpenFile& file, const text::ReadLimits& limits,
                         const text::FilePlace* place, bool gentle,
                         const spread_count::StartThread& start)
    : whole_(static_cast<double>(std::max<std::uint64_t>(file.bytesBeforeHole(), 1))),
      work_(
          [this, &file, limits, place, gentle](const std::atomic<bool>& stop) {
            text::ReadLimits counted = limits;
            counted.progress = &taken_;
            platform::nameThisThread("zeilwacht-read");
            if (gentle)
              platform::lowerThisThreadsPriority();
            read_ = readNow(file, counted, place, &stop);
          },
          start ? start : spread_count::StartThread(spread_count::startThread)) {}

AsideRead AsideReader::finish(const std::function<void(double)>& progress) {
  QEventLoop loop;
  QTimer ticker;
  if (progress) {
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
      progress(std::min(1.0, static_cast<double>(taken_.load(std::memory_order_relaxed)) / whole_));
    });
    ticker.start(ProgressPeriod);
  }
  // The loop looks for the end itself rather than being posted it from the reader: a hand-over
  // through Qt's event queue is one ThreadSanitizer can't see, and this one it can.
  QTimer lookForTheEnd;
  QObject::connect(&lookForTheEnd, &QTimer::timeout, &loop, [&] {
    if (work_.ended())
      loop.quit();
  });
  if (!work_.ended()) {
    lookForTheEnd.start(EndLookPeriod);
    loop.exec();
  }
  // Done, or the application quits: nothing more is to be read either way.
  const bool ended = work_.ended();
  work_.stop();
  if (!ended) {
    // Whatever was read by now is for a window that is closing: nothing more is done with it.
    read_.text.reset();
    read_.failure = std::make_exception_ptr(text::ReadStopped());
  }
  return std::move(read_);
}

AsideRead readAside(platform::OpenFile& file, const text::ReadLimits& limits,
                    const text::FilePlace* place, bool gentle,
                    const std::function<void(double)>& progress,
                    const spread_count::StartThread& start) {
  std::unique_ptr<AsideReader> reader;
  try {
    reader = std::make_unique<AsideReader>(file, limits, place, gentle, start);
  } catch (...) {
    // No thread to spare (std::system_error), or not even the memory to say what it is to run
    // (std::bad_alloc): read here, as a small file is.
    return readNow(file, limits, place, nullptr);
  }
  return reader->finish(progress);
}
