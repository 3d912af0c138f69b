#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace core {

/// A snapshot of the watched file: the file opened, with the size it had then. Its lines are read
/// once, by the text area that keeps them (text::LogText::readLines): lines end at CR LF, a lone
/// CR or a lone LF, and everything from the first NUL byte on is dropped. The file is closed when
/// the snapshot goes.
class Snapshot {
 public:
  /// Opens `path` for reading; throws Exception("Datei <absolute path> kann nicht geöffnet werden.
  /// <OS text>") when it can't be.
  /// `onlyStampsMoved`: the file is the one read last, no shorter, and only its stamps moved, so
  /// the text area may read it as an append (text::FilePlace::mayReadAppended).
  Snapshot(const platform::FileSystem& files, const std::string& path,
           bool onlyStampsMoved = false);

  platform::OpenFile& file() { return *file_; }
  /// Where the file was opened: a reader that leaves the bytes in the file opens it there again.
  const platform::FileSystem& files() const { return files_; }
  const std::string& path() const { return path_; }
  bool onlyStampsMoved() const { return onlyStampsMoved_; }

 private:
  const platform::FileSystem& files_;
  std::string path_;
  std::unique_ptr<platform::OpenFile> file_;
  bool onlyStampsMoved_;
};

}  // namespace core
