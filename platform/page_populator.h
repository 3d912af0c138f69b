#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

namespace platform {

/// Takes the pages of a range of fresh anonymous memory on a thread of its own, a little ahead of
/// a writer that fills the range from its start, so that the writer doesn't stop at every page to
/// have it cleared. Never changes what the memory holds; does nothing where the kernel can't
/// populate pages (before Linux 5.14). The range must stay mapped until the populator is gone.
class PagePopulator {
 public:
  /// How far ahead of what is written pages are taken.
  static constexpr std::size_t Lead = std::size_t{128} << 20;

  /// Starts a thread running `body`; throws (std::system_error, std::bad_alloc) when it can't.
  using StartThread = std::function<std::thread(std::function<void()> body)>;

  /// Populates bytes `from` to `to` of `data`, whose first `written` bytes hold data. Where no
  /// thread can be started, populates nothing: the writer takes its pages itself.
  PagePopulator(char* data, std::size_t from, std::size_t to, std::size_t written,
                const StartThread& start = startThread);
  ~PagePopulator() { stop(); }
  PagePopulator(const PagePopulator&) = delete;
  PagePopulator& operator=(const PagePopulator&) = delete;

  /// Stops taking pages and waits for the thread.
  void stop();
  /// Where the pages taken so far end (the start of the range before any is taken).
  std::size_t populatedTo() const { return populatedTo_.load(); }
  /// The first `bytes` of the data now hold data.
  void written(std::size_t bytes) {
    written_.store(bytes, std::memory_order_relaxed);
    written_.notify_one();
  }

 private:
  static std::thread startThread(std::function<void()> body) {
    return std::thread(std::move(body));
  }
  void run(char* data, std::size_t from, std::size_t to);

  std::atomic<std::size_t> written_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> populatedTo_;
  std::thread thread_;
};

}  // namespace platform
