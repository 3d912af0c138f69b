#include "text/block_fingerprints.h"

#include <algorithm>
#include <utility>

// XXH3's 128-bit hash: about 14 GB/s on one core of the build machine, so that fingerprinting a
// read costs a fraction of what copying it from the page cache does. A streaming state gives a
// digest part way through without ending the stream, so the block a log grows into is hashed once
// as it grows.

namespace text {

BlockFingerprints::BlockFingerprints() {
  XXH3_128bits_reset(&partial_);
}

BlockFingerprints::BlockFingerprints(const BlockFingerprints& other)
    : whole_(other.whole_), size_(other.size_) {
  XXH3_copyState(&partial_, &other.partial_);
}

BlockFingerprints& BlockFingerprints::operator=(const BlockFingerprints& other) {
  whole_ = other.whole_;
  size_ = other.size_;
  XXH3_copyState(&partial_, &other.partial_);
  return *this;
}

BlockFingerprints::BlockFingerprints(BlockFingerprints&& other) noexcept
    : whole_(std::move(other.whole_)), size_(other.size_) {
  XXH3_copyState(&partial_, &other.partial_);
}

BlockFingerprints& BlockFingerprints::operator=(BlockFingerprints&& other) noexcept {
  whole_ = std::move(other.whole_);
  size_ = other.size_;
  XXH3_copyState(&partial_, &other.partial_);
  return *this;
}

Fingerprint BlockFingerprints::of(std::string_view bytes) {
  const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
  return {hash.low64, hash.high64};
}

void BlockFingerprints::append(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t inBlock = size_ % BlockSize;
    const std::size_t taken = std::min(bytes.size(), BlockSize - inBlock);
    // A whole block in one piece is hashed in one call, the quickest way.
    if (inBlock == 0 && taken == BlockSize) {
      whole_.push_back(of(bytes.substr(0, taken)));
    } else {
      XXH3_128bits_update(&partial_, bytes.data(), taken);
      if (inBlock + taken == BlockSize) {
        whole_.push_back(partialFingerprint());
        XXH3_128bits_reset(&partial_);
      }
    }
    size_ += taken;
    bytes.remove_prefix(taken);
  }
}

void BlockFingerprints::truncate(std::uint64_t size, std::string_view blockStart) {
  if (size >= size_)
    return;
  whole_.resize(static_cast<std::size_t>(size / BlockSize));
  XXH3_128bits_reset(&partial_);
  size_ = size - size % BlockSize;
  append(blockStart.substr(0, static_cast<std::size_t>(size % BlockSize)));
}

bool BlockFingerprints::matches(std::size_t block, std::string_view bytes) const {
  if (block < whole_.size())
    return bytes.size() == BlockSize && of(bytes) == whole_[block];
  return block == whole_.size() && bytes.size() == size_ % BlockSize && !bytes.empty() &&
         of(bytes) == partialFingerprint();
}

std::optional<std::size_t> BlockFingerprints::firstDifference(
    const BlockFingerprints& other) const {
  const auto [mine, theirs] =
      std::mismatch(whole_.begin(), whole_.end(), other.whole_.begin(), other.whole_.end());
  const auto block = static_cast<std::size_t>(mine - whole_.begin());
  if (mine != whole_.end() && theirs != other.whole_.end())
    return block;
  if (size_ == other.size_ && partialFingerprint() == other.partialFingerprint())
    return std::nullopt;
  // One ends inside or right after the common blocks: the block after them is the first that
  // differs, or is missing from one of them.
  return block;
}

std::uint64_t BlockFingerprints::memoryUsed() const {
  return whole_.capacity() * sizeof(Fingerprint) + sizeof(*this);
}

Fingerprint BlockFingerprints::partialFingerprint() const {
  const XXH128_hash_t hash = XXH3_128bits_digest(&partial_);
  return {hash.low64, hash.high64};
}

}  // namespace text
