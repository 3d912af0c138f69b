#pragma once

#include <string>

#include "platform/date_time.h"
#include "platform/file_content.h"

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

  /// Reads the existing file `path`, opened read-only and never created, into `sink`: the bytes
  /// up to the size seen when reading began, or fewer when the file shrank meanwhile. FIFOs,
  /// sockets and devices give no bytes and never block. Throws Exception("Datei <absolute path>
  /// kann nicht geöffnet werden. <OS text>") when it can't be opened; passes on what `sink` throws.
  virtual void read(const std::string& path, ContentSink& sink) const = 0;
};

class RealFileSystem : public FileSystem {
 public:
  bool exists(const std::string& path) const override;
  bool lastWriteTime(const std::string& path, DateTime& time) const override;
  void read(const std::string& path, ContentSink& sink) const override;
};

}  // namespace platform
