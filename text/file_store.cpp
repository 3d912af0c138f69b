#include "text/file_store.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/exception.h"

// A log is written while we show it. Whatever its writer does between our reads (appends, a
// rewrite in place, a truncation, a rotation), a block read back must be the block that was read,
// or nothing: its fingerprint decides. An append leaves every block read as it was, the last
// partial one included, since only its first bytes are read back. Anything that can't be read as
// it was (the file gone, another file under the name, a read error, fewer bytes) is a change, and
// the next reload tells the user what it is.

namespace text {

FileStore::FileStore(const platform::FileSystem& files, std::string path,
                     platform::FileIdentity identity, BlockFingerprints fingerprints)
    : files_(files),
      path_(std::move(path)),
      identity_(identity),
      fingerprints_(std::move(fingerprints)) {}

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
    if (!fingerprints_.matches(block, file.readSample(start, length)))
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
  std::unique_ptr<platform::OpenFile> file;
  gather(offset, length, out,
         [&](std::size_t index) -> const std::string& { return block(index, file); });
}

void FileStore::readThrough(std::uint64_t offset, std::size_t length, std::string& out) const {
  std::unique_ptr<platform::OpenFile> file;
  std::string bytes;
  gather(offset, length, out, [&](std::size_t index) -> const std::string& {
    if (!file)
      file = open();
    bytes = readBlock(index, *file);
    return bytes;
  });
}

std::string FileStore::readBlock(std::size_t index, platform::OpenFile& file) const {
  const std::uint64_t start = std::uint64_t{index} * BlockSize;
  const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, size() - start));
  std::string bytes;
  try {
    bytes = file.readSample(start, length);
  } catch (const platform::Exception&) {
    throw FileChanged();
  }
  if (!fingerprints_.matches(index, bytes))
    throw FileChanged();
  return bytes;
}

const std::string& FileStore::block(std::size_t index, std::unique_ptr<platform::OpenFile>& file) {
  ++uses_;
  const auto cached = std::find_if(cache_.begin(), cache_.end(), [index](const CachedBlock& kept) {
    return kept.block == index;
  });
  if (cached != cache_.end()) {
    cached->lastUse = uses_;
    return cached->bytes;
  }
  if (!file)
    file = open();
  std::string bytes = readBlock(index, *file);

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

std::unique_ptr<platform::OpenFile> FileStore::open() const {
  std::unique_ptr<platform::OpenFile> file;
  try {
    file = files_.open(path_);
  } catch (const platform::FileError& error) {
    // Only a path that names nothing, or a handle gone stale, means the file changed.
    const int code = error.code();
    if (code == ENOENT || code == ENOTDIR || code == ESTALE || code == ELOOP || code == EISDIR)
      throw FileChanged();
    throw FileUnreadable(error.what());
  } catch (const platform::Exception&) {
    throw FileChanged();
  }
  // A file that is shorter now can't hold the bytes read; another file under the name may hold
  // the same bytes, but reading them from it would keep showing a file that is gone.
  if (file->identity() != identity_ || file->size() < size())
    throw FileChanged();
  return file;
}

std::uint64_t FileStore::memoryUsed() const {
  std::uint64_t used = fingerprints_.memoryUsed() + cache_.capacity() * sizeof(CachedBlock);
  for (const CachedBlock& kept : cache_)
    used += kept.bytes.capacity();
  return used;
}

}  // namespace text
