#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/file_content.h"

namespace platform {

/// A file opened for reading, with the size it had when it was opened.
class OpenFile {
 public:
  virtual ~OpenFile() = default;
  /// The size when opened; reading never goes past it.
  virtual std::uint64_t size() const = 0;
  /// At most size(), and no more than the bytes the file has stored: a sparse file's holes read
  /// as NUL bytes, where its text ends, so this bounds what its text can take.
  virtual std::uint64_t storedBytes() const { return size(); }
  /// Reads the bytes up to size() into `sink`, or fewer when the file shrank meanwhile. Throws
  /// Exception("Datei <absolute path> kann nicht gelesen werden. <OS text>"); passes on what
  /// `sink` throws.
  virtual void read(ContentSink& sink) = 0;
};

/// What the watcher asks of the file system. Real one below; tests use an in-memory fake.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// True when `path` names an existing entry that is not a directory (symlinks are followed).
  virtual bool exists(const std::string& path) const = 0;

  /// The last-write time of `path` as local time; none when it can't be read or `path` is a
  /// directory.
  virtual std::optional<DateTime> lastWriteTime(const std::string& path) const = 0;

  /// Opens the existing file `path` for reading, never creating it and leaving others free to
  /// read and write it. FIFOs, sockets and devices have size 0 and never block. Throws
  /// Exception("Datei <absolute path> kann nicht geöffnet werden. <OS text>").
  virtual std::unique_ptr<OpenFile> open(const std::string& path) const = 0;
};

class RealFileSystem : public FileSystem {
 public:
  bool exists(const std::string& path) const override;
  std::optional<DateTime> lastWriteTime(const std::string& path) const override;
  std::unique_ptr<OpenFile> open(const std::string& path) const override;
};

}  // namespace platform
