#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "text/block_fingerprints.h"

namespace text {

/// Thrown when a file no longer holds the bytes read from it: a block reads otherwise than its
/// fingerprint or can't be read whole (it was rewritten or truncated), or its handle went stale.
class FileChanged : public std::exception {
 public:
  const char* what() const noexcept override { return "the file changed since it was read"; }
};

/// Thrown when the file is there but can't be read now (an I/O error, a file system whose server
/// went away): its bytes may well be as read, so it is nothing to read again at once; the message
/// says why.
/// A FileChanged all the same for everyone who only needs to know that no bytes come.
class FileUnreadable : public FileChanged {
 public:
  explicit FileUnreadable(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

/// A file's bytes left in the file. What a read took is known by the file's identity and a
/// fingerprint per block; bytes asked for later are read from the file again, a block at a time,
/// and given only once their block matches its fingerprint, so they are always bytes of that read
/// and never a mix of it and a later write. The file is kept open: its bytes stay readable when it
/// is deleted, renamed or unmounted, or another file takes its name, until the store goes. So a
/// deleted log keeps its disk space, and its file system stays in use, until then.
/// The blocks read last are kept, so that painting, keys and selection ask the file rarely.
/// Not for use from several threads at once, but for readThrough().
class FileStore {
 public:
  static constexpr std::size_t BlockSize = BlockFingerprints::BlockSize;
  static constexpr std::size_t CachedBlocks = 32;

  /// The bytes that `fingerprints` were taken of, in `file` (OpenFile::duplicate of the file
  /// read, so it has an identity and is no shorter than they are), which the store keeps.
  FileStore(std::unique_ptr<platform::OpenFile> file, BlockFingerprints fingerprints);

  std::uint64_t size() const { return fingerprints_.size(); }
  const BlockFingerprints& fingerprints() const { return fingerprints_; }
  /// The file the bytes were read from.
  platform::FileIdentity identity() const { return identity_; }

  /// Whether `file`, opened anew, still holds what was read as far as a few blocks tell: the
  /// first, the last up to the old end, and every block kept (those the view showed last). The
  /// cheap look that tells an append from a rewrite; a block changed elsewhere is not seen here,
  /// only when it is read back. Throws what reading `file` throws.
  bool likelyHeldBy(platform::OpenFile& file) const;

  /// Appends the bytes from `offset` to `offset + length`, which must lie within size(), to `out`.
  /// Reads the blocks it doesn't keep from the file. Throws FileChanged, leaving `out` as it was.
  void read(std::uint64_t offset, std::size_t length, std::string& out);
  std::string read(std::uint64_t offset, std::size_t length) {
    std::string bytes;
    read(offset, length, bytes);
    return bytes;
  }

  /// As read(), but every block is read from the file and none is kept: for much at once, and safe
  /// from several threads at once, as it changes nothing of the store.
  void readThrough(std::uint64_t offset, std::size_t length, std::string& out) const;

  /// The bytes from `offset` to `offset + length` are to be read soon (OpenFile::willRead); safe
  /// from several threads at once, as readThrough() is.
  void willRead(std::uint64_t offset, std::uint64_t length) const {
    file_->willRead(offset, length);
  }

  /// The memory the store takes: its fingerprints and the blocks it keeps.
  std::uint64_t memoryUsed() const;

 private:
  struct CachedBlock {
    std::size_t block = 0;
    std::uint64_t lastUse = 0;
    std::string bytes;
  };

  /// Block `block`, read and checked unless kept.
  const std::string& block(std::size_t block);
  /// Block `block` read from the file and checked against its fingerprint.
  std::string readBlock(std::size_t block) const;
  /// Calls `take(block, bytes)` for each block that `offset` and `length` cover, in order, with
  /// what `blockOf` gives; leaves `out` as it was when anything throws FileChanged.
  template <typename BlockOf>
  void gather(std::uint64_t offset, std::size_t length, std::string& out, BlockOf blockOf) const;

  std::unique_ptr<platform::OpenFile> file_;
  platform::FileIdentity identity_;
  BlockFingerprints fingerprints_;
  std::vector<CachedBlock> cache_;
  std::uint64_t uses_ = 0;
};

}  // namespace text
