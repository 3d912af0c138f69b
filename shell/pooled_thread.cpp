#include "shell/pooled_thread.h"

#include <memory>

#include <QSemaphore>
#include <QThreadPool>

namespace {

// How long the thread is waited for at most: it normally runs within microseconds.
constexpr int StartWaitMilliseconds = 1000;

}  // namespace

void keepOnePooledThread(QThreadPool& pool) {
  // One thread: this window's fills are a few kilobytes, and waking a dozen threads at every
  // reload cost more than the fills themselves.
  pool.setMaxThreadCount(1);
  // Never let go (a thread let go after 30 s idle would have to be started again, perhaps when
  // no thread can be), and started at once, while one still can be: a pool without threads
  // starts one for the first task. Waited for until it runs, so that it has mapped what it
  // maps for itself; a thread that couldn't start is waited for a moment only.
  pool.setExpiryTimeout(-1);
  const auto running = std::make_shared<QSemaphore>();
  pool.start([running] { running->release(); });
  running->tryAcquire(1, StartWaitMilliseconds);
}
