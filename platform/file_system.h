#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/file_content.h"

namespace platform {

/// Which file a path names: another device or inode is another file, even under the same name.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// A file opened for reading, with the size it had when it was opened.
class OpenFile {
 public:
  virtual ~OpenFile() = default;
  /// The size when opened; reading never goes past it.
  virtual std::uint64_t size() const = 0;
  /// At most size(), and no more than where the file's first hole begins: holes read as NUL
  /// bytes, where its text ends, so this bounds what its text can take.
  virtual std::uint64_t bytesBeforeHole() const { return size(); }
  /// Which file was opened; none for a file that isn't a regular file, whose bytes can't be read
  /// again later.
  virtual std::optional<FileIdentity> identity() const { return std::nullopt; }
  /// Up to `length` bytes from `offset`, never past size(), without changing what read() gives;
  /// fewer when the file shrank. Throws as read() does.
  virtual std::string readAt(std::uint64_t offset, std::size_t length) = 0;
  /// The bytes from `offset` to `offset + length` are to be read soon: the system may fetch them
  /// from the disk meanwhile. Only a hint, which may do nothing; safe from any thread.
  virtual void willRead(std::uint64_t /*offset*/, std::uint64_t /*length*/) const {}
  /// Reads the bytes up to size() into `sink`, or fewer when the file shrank meanwhile. Throws
  /// Exception("Datei <absolute path> kann nicht gelesen werden. <OS text>"); passes on what
  /// `sink` throws.
  virtual void read(ContentSink& sink) = 0;
  /// As read(), but from byte `offset` on: what read() gives past its first `offset` bytes. This
  /// default reads them all and drops those; a real file seeks.
  virtual void readFrom(std::uint64_t offset, ContentSink& sink);
  /// The same file once more, to be read later with readAt(), from any thread: the file
  /// itself, as it is then, whatever its name has become meanwhile (deleted, renamed, another
  /// file's), with this one's size() and identity(). Only for a file with an identity; it keeps
  /// the file, and its file system, in use until it goes. A real file's descriptor is duplicated
  /// and shares its position, so only this one is read() through. Throws Exception("Datei
  /// <absolute path> kann nicht geöffnet werden. <OS text>") when it can't be.
  virtual std::unique_ptr<OpenFile> duplicate() const;
};

/// What one look at a file tells: when it was last written (local time), its size, which file it
/// is, and when its content or attributes last changed.
struct FileStatus {
  DateTime lastWrite = 0;
  std::uint64_t size = 0;
  FileIdentity identity;
  /// The status change time (st_ctim), in nanoseconds since 1970: every write or change of
  /// rights moves it, and unlike the last-write time no writer can set it back.
  std::int64_t changeTime = 0;
  bool operator==(const FileStatus&) const = default;
};

/// What the watcher asks of the file system. Real one below; tests use an in-memory fake.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// The status of the existing entry `path` names, from one look at it (symlinks are followed);
  /// none when there is no such entry, it can't be looked at, or it is a directory.
  virtual std::optional<FileStatus> status(const std::string& path) const = 0;

  /// Opens the existing file `path` for reading, never creating it and leaving others free to
  /// read and write it. FIFOs, sockets and devices have size 0 and never block. Throws
  /// FileError("Datei <absolute path> kann nicht geöffnet werden. <OS text>", errno).
  virtual std::unique_ptr<OpenFile> open(const std::string& path) const = 0;
};

class RealFileSystem : public FileSystem {
 public:
  std::optional<FileStatus> status(const std::string& path) const override;
  std::unique_ptr<OpenFile> open(const std::string& path) const override;
};

}  // namespace platform
