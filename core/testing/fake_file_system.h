#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/file_system.h"

namespace core::testing {

/// Files and directories in memory, each with a last-write time, content or a read failure.
class FakeFileSystem : public platform::FileSystem {
 public:
  struct Entry {
    bool directory = false;
    platform::DateTime lastWrite = 0;
    std::string content;  ///< also gives the size
    /// Which file it is: a new number is another file under the same name (rotation).
    std::uint64_t inode = 1;
    /// Moves with every change a writer makes, also one whose last-write time it puts back.
    std::int64_t changeTime = 0;
    std::string readFailure;   ///< thrown by open when not empty
    bool outOfMemory = false;  ///< read throws std::bad_alloc
  };

  std::optional<platform::FileStatus> status(const std::string& path) const override;
  /// The file, of the size it has now; its content is taken when it is first read, and handed
  /// over in chunks of `chunkBytes`, so lines and CR LF pairs span chunks. Each open counts as a
  /// read.
  std::unique_ptr<platform::OpenFile> open(const std::string& path) const override;

  Entry& file(const std::string& path) { return entries_[path]; }
  void remove(const std::string& path) { entries_.erase(path); }
  int readCount() const { return reads_; }
  int statusCount() const { return looks_; }
  std::size_t chunkBytes = 5;
  /// Runs inside every read, before the content is taken, e.g. to let time pass while the file
  /// is read.
  std::function<void()> whileReading;
  /// Runs inside every open, before the file is looked for.
  std::function<void()> whileOpening;

 private:
  std::map<std::string, Entry> entries_;
  mutable int reads_ = 0;
  mutable int looks_ = 0;
};

}  // namespace core::testing
