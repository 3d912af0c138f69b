#pragma once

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
    bool lastWriteReadable = true;
    std::string content;
    std::string readFailure;   ///< thrown by readAll when not empty
    bool outOfMemory = false;  ///< readAll throws std::bad_alloc
  };

  bool exists(const std::string& path) const override;
  bool lastWriteTime(const std::string& path, platform::DateTime& time) const override;
  std::string readAll(const std::string& path) const override;

  Entry& file(const std::string& path) { return entries_[path]; }
  void remove(const std::string& path) { entries_.erase(path); }
  int readCount() const { return reads_; }
  /// Runs inside every readAll, e.g. to let time pass while the file is read.
  std::function<void()> whileReading;

 private:
  std::map<std::string, Entry> entries_;
  mutable int reads_ = 0;
};

}  // namespace core::testing
