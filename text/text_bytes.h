#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/byte_buffer.h"
#include "platform/file_system.h"
#include "text/block_fingerprints.h"
#include "text/file_store.h"

namespace text {

/// Where a text's bytes are: held in memory, or left in the file they were read from (FileStore).
/// Whoever reads the bytes asks here and needn't know which; only the reads that fill a text deal
/// with the two forms.
class TextBytes {
 public:
  TextBytes() = default;
  TextBytes(TextBytes&& other) noexcept = default;
  TextBytes& operator=(TextBytes&& other) noexcept;

  std::uint64_t size() const { return file_ ? file_->size() : held_.size(); }
  /// Whether the bytes are left in the file, to be fetched.
  bool inFile() const { return file_.has_value(); }

  /// Appends the bytes from `offset` to `offset + length` (within size()) to `out`. Throws
  /// FileChanged when the file no longer holds them, leaving `out` as it was.
  void fetch(std::uint64_t offset, std::size_t length, std::string& out) const;
  /// The bytes from `offset` to `offset + length`: a view of those held, or read from the file
  /// into `buffer`, every block read again and none kept, so that many bytes at once, and from
  /// several threads at once, leave the blocks kept for the view alone. Throws as fetch() does.
  std::string_view view(std::uint64_t offset, std::size_t length, std::string& buffer) const;
  /// The bytes from `offset` to `offset + length` are to be fetched or viewed soon: for bytes left
  /// in the file, the system may read them from the disk meanwhile.
  void willRead(std::uint64_t offset, std::uint64_t length) const {
    if (file_)
      file_->willRead(offset, length);
  }
  /// The bytes held; only while they are not left in the file.
  std::string_view held() const;

  /// The memory that holds the bytes; empty while they are left in the file.
  platform::ByteBuffer& heldBuffer() { return held_; }
  const platform::ByteBuffer& heldBuffer() const { return held_; }
  /// The file the bytes are left in, or nullptr while they are held.
  FileStore* file() { return file_ ? &*file_ : nullptr; }
  const FileStore* file() const { return file_ ? &*file_ : nullptr; }

  /// The bytes are from now on those `fingerprints` were taken of, left in `file`; the file the
  /// bytes were left in before is let go.
  void leaveInFile(std::unique_ptr<platform::OpenFile> file, BlockFingerprints fingerprints);
  /// As leaveInFile, with the file and fingerprints another text's bytes were left in.
  void leaveInFile(FileStore&& store);
  /// Lets the file go: the bytes are the ones held (none, until some are appended).
  void hold() { file_.reset(); }

 private:
  platform::ByteBuffer held_;
  /// Reading back keeps the blocks used last, which changes the store, not the bytes.
  mutable std::optional<FileStore> file_;
};

}  // namespace text
