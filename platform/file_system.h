#pragma once

#include <string>

#include "platform/date_time.h"

namespace platform {

/// What the watcher asks of the file system. Real one below; tests use an in-memory fake.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// True when `path` names an existing entry that is not a directory (symlinks are followed).
  virtual bool exists(const std::string& path) const = 0;

  /// The last-write time of `path` as local time. Returns false, leaving `time` untouched, when
  /// it can't be read or `path` is a directory.
  virtual bool lastWriteTime(const std::string& path, DateTime& time) const = 0;

  /// The whole content of the existing file `path`, opened read-only and never created; the bytes
  /// up to the size seen when reading began, or fewer when the file shrank meanwhile. Never blocks
  /// on a FIFO or device. Throws Exception("Datei <absolute path> kann nicht geöffnet werden. <OS
  /// text>") when it can't be opened, Exception("Zu wenig Arbeitsspeicher") when it can't be held.
  virtual std::string readAll(const std::string& path) const = 0;
};

class RealFileSystem : public FileSystem {
 public:
  bool exists(const std::string& path) const override;
  bool lastWriteTime(const std::string& path, DateTime& time) const override;
  std::string readAll(const std::string& path) const override;
};

}  // namespace platform
