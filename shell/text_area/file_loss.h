#pragma once

#include <functional>
#include <new>
#include <string>
#include <utility>

#include "platform/exception.h"
#include "text/file_store.h"

/// Whether a view over a text whose bytes stay in the file still has them: work that fetches lines
/// runs through it, and the first fetch that finds the file changed (text::FileChanged) marks the
/// text lost and is told, once, to whoever must read the file again. The view then shows nothing
/// of the text until it is given one again (found()). A file that is there but can't be opened now
/// (text::FileUnreadable), or memory that runs out on the way, loses the text as well, but is told
/// with its reason, to be shown, not read again at once.
class FileLoss {
 public:
  /// `onLoss` runs when the text is first found lost because the file changed, `onUnreadable`
  /// with the reason when it is because the file can't be opened now.
  FileLoss(std::function<void()> onLoss, std::function<void(const std::string&)> onUnreadable)
      : onLoss_(std::move(onLoss)), onUnreadable_(std::move(onUnreadable)) {}

  /// Gives what `work` gives; when it finds the file changed, the text is lost and `otherwise`
  /// is given.
  template <typename Result, typename Work>
  Result unlessFileChanged(Result otherwise, Work&& work) {
    try {
      return work();
    } catch (const text::FileUnreadable& unreadable) {
      return failed(unreadable.what(), otherwise);
    } catch (const std::bad_alloc&) {
      // Memory ran out while painting or counting: told like a file that can't be read now, so
      // the window shows the error line rather than an error box, and goes on.
      return failed(platform::OutOfMemoryMessage, otherwise);
    } catch (const text::FileChanged&) {
      lose();
      return otherwise;
    }
  }
  template <typename Work>
  void unlessFileChanged(Work&& work) {
    unlessFileChanged(0, [&] {
      work();
      return 0;
    });
  }

  bool lost() const { return lost_; }
  /// The text was read again; returns whether it had been lost.
  bool found() { return std::exchange(lost_, false); }

 private:
  template <typename Result>
  Result failed(const std::string& reason, Result otherwise) {
    if (!std::exchange(lost_, true))
      onUnreadable_(reason);
    return otherwise;
  }

  void lose() {
    if (!std::exchange(lost_, true))
      onLoss_();
  }

  std::function<void()> onLoss_;
  std::function<void(const std::string&)> onUnreadable_;
  bool lost_ = false;
};
