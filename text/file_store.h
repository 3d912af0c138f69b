#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "text/block_fingerprints.h"

namespace text {

/// Thrown when a file no longer holds the bytes read from it: a block reads otherwise than its
/// fingerprint or can't be read whole, or the path names another file or none now.
class FileChanged : public std::exception {
 public:
  const char* what() const noexcept override { return "the file changed since it was read"; }
};

/// Thrown when the file is there but can't be opened now (too many open files, rights taken away):
/// its bytes may well be as read, so it is nothing to read again at once; the message says why.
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
/// and never a mix of it and a later write. Between two asks no descriptor is held: a rotated and
/// deleted log doesn't keep its disk space, and the file system it lives on can be unmounted.
/// The blocks read last are kept, so that painting, keys and selection ask the file rarely.
/// Not for use from several threads at once.
class FileStore {
 public:
  static constexpr std::size_t BlockSize = BlockFingerprints::BlockSize;
  static constexpr std::size_t CachedBlocks = 32;

  /// The bytes that `fingerprints` were taken of, in the file `identity` that `path` names.
  FileStore(const platform::FileSystem& files, std::string path, platform::FileIdentity identity,
            BlockFingerprints fingerprints);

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
  /// Opens the file once for the blocks it doesn't keep and closes it before it returns. Throws
  /// FileChanged, leaving `out` as it was.
  void read(std::uint64_t offset, std::size_t length, std::string& out);
  std::string read(std::uint64_t offset, std::size_t length) {
    std::string bytes;
    read(offset, length, bytes);
    return bytes;
  }

  /// As read(), but every block is read from the file and none is kept: for much at once, and safe
  /// from several threads at once, as it changes nothing of the store.
  void readThrough(std::uint64_t offset, std::size_t length, std::string& out) const;

  /// The memory the store takes: its fingerprints and the blocks it keeps.
  std::uint64_t memoryUsed() const;

 private:
  struct CachedBlock {
    std::size_t block = 0;
    std::uint64_t lastUse = 0;
    std::string bytes;
  };

  /// Block `block`, read and checked through `file` (opened on first need) unless kept.
  const std::string& block(std::size_t block, std::unique_ptr<platform::OpenFile>& file);
  std::unique_ptr<platform::OpenFile> open() const;
  /// Block `block` read from `file` and checked against its fingerprint.
  std::string readBlock(std::size_t block, platform::OpenFile& file) const;
  /// Calls `take(block, bytes)` for each block that `offset` and `length` cover, in order, with
  /// what `blockOf` gives; leaves `out` as it was when anything throws FileChanged.
  template <typename BlockOf>
  void gather(std::uint64_t offset, std::size_t length, std::string& out, BlockOf blockOf) const;

  const platform::FileSystem& files_;
  std::string path_;
  platform::FileIdentity identity_;
  BlockFingerprints fingerprints_;
  std::vector<CachedBlock> cache_;
  std::uint64_t uses_ = 0;
};

}  // namespace text
