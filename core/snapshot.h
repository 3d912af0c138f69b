#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace core {

/// Why a reload reads the file, which says how it may read it.
enum class ReloadCause {
  /// Another file, a shorter one, a first read, or one the window found changed: read whole.
  Changed,
  /// The file read last, no shorter, and only its stamps moved: it may be read as an append
  /// (text::FilePlace::mayReadAppended).
  Grown,
  /// Nothing moved, but the last read is old: read whole, gently, as nobody waits for it.
  Forced,
};

/// A snapshot of the watched file: the file opened, with the size it had then. Its lines are read
/// once, by the text area that keeps them (text::LogText::readLines): lines end at CR LF, a lone
/// CR or a lone LF, and everything from the first NUL byte on is dropped. The file is closed when
/// the snapshot goes.
class Snapshot {
 public:
  /// Opens `path` for reading; throws Exception("Datei <absolute path> kann nicht geöffnet werden.
  /// <OS text>") when it can't be.
  Snapshot(const platform::FileSystem& files, const std::string& path,
           ReloadCause cause = ReloadCause::Changed);

  /// A reader that leaves the bytes in the file keeps it open (OpenFile::duplicate).
  platform::OpenFile& file() { return *file_; }
  ReloadCause cause() const { return cause_; }
  bool onlyStampsMoved() const { return cause_ == ReloadCause::Grown; }

 private:
  std::unique_ptr<platform::OpenFile> file_;
  ReloadCause cause_;
};

}  // namespace core
