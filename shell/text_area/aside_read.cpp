// A nested event loop runs while the read goes on. That is safe here because the read touches
// nothing the window's events do: it fills a text of its own from a file the window doesn't read
// meanwhile, and the poll timer is off, so no reload can start inside. The loop ends when it sees
// the reader's end, or when the application quits, which ends every loop of the thread; the
// reader is then stopped, and joined, before anything it uses goes away.

#include "shell/text_area/aside_read.h"

#include <algorithm>
#include <atomic>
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

AsideRead readAside(platform::OpenFile& file, const text::ReadLimits& limits,
                    const text::FilePlace* place, bool gentle,
                    const std::function<void(double)>& progress, std::unique_ptr<WrapCache> counter,
                    int maxDisplayLines, const StartReader& start) {
  std::atomic<bool> stop = false;
  std::atomic<bool> done = false;
  std::atomic<std::uint64_t> taken = 0;
  text::ReadLimits counted = limits;
  counted.progress = &taken;
  AsideRead read;
  QEventLoop loop;
  QTimer ticker;
  const double whole = static_cast<double>(std::max<std::uint64_t>(file.storedBytes(), 1));
  if (progress) {
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
      progress(std::min(1.0, static_cast<double>(taken.load(std::memory_order_relaxed)) / whole));
    });
    ticker.start(ProgressPeriod);
  }
  std::thread reader;
  try {
    std::function<void()> body = [&] {
      // However the body ends, the window's loop sees the end and stops waiting.
      struct TellsTheEnd {
        std::atomic<bool>& done;
        ~TellsTheEnd() { done.store(true, std::memory_order_release); }
      } tellsTheEnd{done};
      if (gentle)
        platform::lowerThisThreadsPriority();
      read = readNow(file, counted, place, &stop);
      // The display lines too, so that the window needn't count them when it shows the text.
      if (read.text && counter && !stop) {
        counter->stopWhenSet(&stop);
        try {
          if (counter->countRest(*read.text, maxDisplayLines) && !stop) {
            counter->stopWhenSet(nullptr);
            read.counted = std::move(counter);
          }
        } catch (...) {
          // Counted again where it is shown, which meets the same failure in its own way.
        }
      }
    };
    reader = start ? start(std::move(body)) : std::thread(std::move(body));
  } catch (...) {
    // No thread to spare (std::system_error), or not even the memory to say what it is to run
    // (std::bad_alloc): read here, as a small file is.
    return readNow(file, limits, place, nullptr);
  }
  // The loop looks for the end itself rather than being posted it from the reader: a hand-over
  // through Qt's event queue is one ThreadSanitizer can't see, and this one it can.
  QTimer lookForTheEnd;
  QObject::connect(&lookForTheEnd, &QTimer::timeout, &loop, [&] {
    if (done.load(std::memory_order_acquire))
      loop.quit();
  });
  lookForTheEnd.start(EndLookPeriod);
  loop.exec();
  // Done, or the application quits: nothing more is to be read either way.
  const bool ended = done.load(std::memory_order_acquire);
  stop = true;
  reader.join();
  if (!ended) {
    // Whatever was read by now is for a window that is closing: nothing more is done with it.
    read.text.reset();
    read.counted.reset();
    read.failure = std::make_exception_ptr(text::ReadStopped());
  }
  return read;
}
