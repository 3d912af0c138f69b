#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <xxh3.h>

// 128 KiB. A build for fuzzing makes blocks a few hundred bytes, so that inputs of a few KB span
// more blocks than a store keeps and lines longer than several blocks.
#ifndef ZEILWACHT_BLOCK_BYTES
#define ZEILWACHT_BLOCK_BYTES (std::size_t{128} << 10)
#endif

namespace text {

/// A strong 128-bit fingerprint of some bytes: two different contents share one by chance only.
struct Fingerprint {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  bool operator==(const Fingerprint&) const = default;
};

/// The fingerprints of a file's bytes as they were read, block by block at fixed offsets, so that
/// a block read again later can be told to be the same bytes or not without keeping them. Takes
/// the bytes in pieces of any size, as a read hands them over; the last, partial block has a
/// fingerprint of what it holds so far, so a block that only grew needn't be hashed twice.
class BlockFingerprints {
 public:
  static constexpr std::size_t BlockSize = ZEILWACHT_BLOCK_BYTES;

  BlockFingerprints();
  BlockFingerprints(const BlockFingerprints& other);
  BlockFingerprints& operator=(const BlockFingerprints& other);
  /// A file's fingerprints are a few hundred KB: handed on, not copied.
  BlockFingerprints(BlockFingerprints&& other) noexcept;
  BlockFingerprints& operator=(BlockFingerprints&& other) noexcept;

  /// Takes the next `bytes` of the content.
  void append(std::string_view bytes);
  /// Forgets every byte from `size` on; a cut inside a block hashes that block's kept bytes again,
  /// from `blockStart`, which must be the bytes from the start of that block up to `size`.
  void truncate(std::uint64_t size, std::string_view blockStart);
  /// Bytes taken so far.
  std::uint64_t size() const { return size_; }
  /// Blocks started so far, the partial last one included.
  std::size_t blockCount() const { return (size_ + BlockSize - 1) / BlockSize; }
  /// Block `block`'s fingerprint: of all of it, or of the last block what was taken of it so far.
  Fingerprint blockFingerprint(std::size_t block) const {
    return block < whole_.size() ? whole_[block] : partialFingerprint();
  }
  /// Whether `bytes` are block `block` as taken: all of it, or of the last block what was taken.
  bool matches(std::size_t block, std::string_view bytes) const;
  /// The first block where `other` differs from these, by content or length; blockCount() of the
  /// shorter when one is the start of the other; none when both are the same.
  std::optional<std::size_t> firstDifference(const BlockFingerprints& other) const;
  /// The memory the fingerprints take.
  std::uint64_t memoryUsed() const;

  static Fingerprint of(std::string_view bytes);

 private:
  Fingerprint partialFingerprint() const;

  std::vector<Fingerprint> whole_;  // one per full block
  XXH3_state_t partial_;            // the last block's bytes so far
  std::uint64_t size_ = 0;
};

}  // namespace text
