#include "text/file_store.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/exception.h"

// A log is written while we show it. Whatever its writer does between our reads (appends, a
// rewrite in place, a truncation, a rotation), a block read back must be the block that was read,
// or nothing: its fingerprint decides. An append leaves every block read as it was, the last
// partial one included, since only its first bytes are read back. Anything that can't be read as
// it was (a rewrite, a truncation, a stale handle, fewer bytes) is a change, and the next reload
// tells the user what it is.
//
// The file read is kept open, and read through that descriptor: a log that is deleted, moved
// away, or whose file system is unmounted still gives the bytes shown, and another file under the
// name is no concern of ours until the next reload reads it. A file truncated in place reads
// short, and whatever is written there later must match the fingerprint, so no stale or torn
// bytes come from it either.

namespace text {

FileStore::FileStore(std::unique_ptr<platform::OpenFile> file, BlockFingerprints fingerprints)
    : file_(std::move(file)), fingerprints_(std::move(fingerprints)) {
  const std::optional<platform::FileIdentity> identity = file_->identity();
  if (!identity || file_->size() < fingerprints_.size())
    throw std::logic_error("a file store's file must be the regular file its bytes were read from");
  identity_ = *identity;
}

bool FileStore::likelyHeldBy(platform::OpenFile& file) const {
  if (size() == 0 || file.identity() != identity_ || file.size() < size())
    return false;
  std::vector<std::size_t> blocks = {0, fingerprints_.blockCount() - 1};
  for (const CachedBlock& kept : cache_)
    blocks.push_back(kept.block);
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  for (const std::size_t block : blocks) {
    const std::uint64_t start = std::uint64_t{block} * BlockSize;
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, size() - start));
    if (!fingerprints_.matches(block, file.readAt(start, length)))
      return false;
  }
  return true;
}

template <typename BlockOf>
void FileStore::gather(std::uint64_t offset, std::size_t length, std::string& out,
                       BlockOf blockOf) const {
  if (offset > size() || length > size() - offset)
    throw std::out_of_range("bytes past the end of a file store");
  const std::size_t kept = out.size();
  try {
    // Room at once: a huge line grown by doubling would take twice its bytes while it moves.
    out.reserve(kept + length);
    while (length > 0) {
      const auto index = static_cast<std::size_t>(offset / BlockSize);
      const auto inBlock = static_cast<std::size_t>(offset % BlockSize);
      const std::string& bytes = blockOf(index);
      const std::size_t taken = std::min(length, bytes.size() - inBlock);
      out.append(bytes, inBlock, taken);
      offset += taken;
      length -= taken;
    }
  } catch (const FileChanged&) {
    out.resize(kept);
    throw;
  }
}

void FileStore::read(std::uint64_t offset, std::size_t length, std::string& out) {
  gather(offset, length, out,
         [&](std::size_t index) -> const std::string& { return block(index); });
}

void FileStore::readThrough(std::uint64_t offset, std::size_t length, std::string& out) const {
  std::string bytes;
  gather(offset, length, out, [&](std::size_t index) -> const std::string& {
    bytes = readBlock(index);
    return bytes;
  });
}

std::string FileStore::readBlock(std::size_t index) const {
  const std::uint64_t start = std::uint64_t{index} * BlockSize;
  const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, size() - start));
  std::string bytes;
  try {
    bytes = file_->readAt(start, length);
  } catch (const platform::FileError& error) {
    // Only a handle gone stale means the file changed; any other failure is the reading's own.
    if (error.code() == ESTALE)
      throw FileChanged();
    throw FileUnreadable(error.what());
  } catch (const platform::Exception&) {
    throw FileChanged();
  }
  if (!fingerprints_.matches(index, bytes))
    throw FileChanged();
  return bytes;
}

const std::string& FileStore::block(std::size_t index) {
  ++uses_;
  const auto cached = std::find_if(cache_.begin(), cache_.end(), [index](const CachedBlock& kept) {
    return kept.block == index;
  });
  if (cached != cache_.end()) {
    cached->lastUse = uses_;
    return cached->bytes;
  }
  std::string bytes = readBlock(index);

  CachedBlock* slot = nullptr;
  if (cache_.size() < CachedBlocks) {
    slot = &cache_.emplace_back();
  } else {
    slot = &*std::min_element(
        cache_.begin(), cache_.end(),
        [](const CachedBlock& a, const CachedBlock& b) { return a.lastUse < b.lastUse; });
  }
  *slot = {index, uses_, std::move(bytes)};
  return slot->bytes;
}

std::uint64_t FileStore::memoryUsed() const {
  std::uint64_t used = fingerprints_.memoryUsed() + cache_.capacity() * sizeof(CachedBlock);
  for (const CachedBlock& kept : cache_)
    used += kept.bytes.capacity();
  return used;
}

}  // namespace text
