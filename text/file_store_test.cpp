#include "text/file_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/temporary_directory.h"
#include "text/testing/random_bytes.h"

namespace text {
namespace {

constexpr std::size_t Block = FileStore::BlockSize;

using testing::randomBytes;

// The real file system, counting how often a file is opened.
class CountingFileSystem : public platform::RealFileSystem {
 public:
  std::unique_ptr<platform::OpenFile> open(const std::string& path) const override {
    ++opens;
    return RealFileSystem::open(path);
  }
  mutable int opens = 0;
};

void writeAt(const std::string& path, std::uint64_t offset, std::string_view bytes) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  EXPECT_EQ(::pwrite(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(bytes.size()));
  ::close(descriptor);
}

class FileStoreTest : public ::testing::Test {
 protected:
  // A store of `bytes` as they were read from a new file "app.log".
  FileStore storeOf(const std::string& bytes) {
    path_ = directory_.write("app.log", bytes);
    BlockFingerprints fingerprints;
    fingerprints.append(bytes);
    const std::optional<platform::FileIdentity> identity = files_.open(path_)->identity();
    EXPECT_TRUE(identity.has_value());
    return FileStore(files_, path_, identity.value_or(platform::FileIdentity{}),
                     std::move(fingerprints));
  }

  platform::testing::TemporaryDirectory directory_;
  CountingFileSystem files_;
  std::string path_;
};

// Any range reads as it was read, within a block, across blocks and in the partial last one, and
// the blocks it took are kept: asked again, they open nothing.
TEST_F(FileStoreTest, GivesAnyRangeAsReadAndKeepsTheBlocksItRead) {
  const std::string bytes = randomBytes(3 * Block + 1234, 1);
  FileStore store = storeOf(bytes);
  EXPECT_EQ(store.size(), bytes.size());
  const struct {
    std::uint64_t offset;
    std::size_t length;
  } ranges[] = {{0, 10},           {Block - 3, 6},    {Block, Block},   {10, 3 * Block},
                {3 * Block, 1234}, {bytes.size(), 0}, {0, bytes.size()}};
  for (const auto& range : ranges) {
    SCOPED_TRACE(std::to_string(range.offset) + "+" + std::to_string(range.length));
    const int opensBefore = files_.opens;
    EXPECT_EQ(store.read(range.offset, range.length), bytes.substr(range.offset, range.length));
    EXPECT_LE(files_.opens, opensBefore + 1) << "one open for one range";
  }
  const int opens = files_.opens;
  EXPECT_EQ(store.read(Block - 5, 2 * Block), bytes.substr(Block - 5, 2 * Block));
  EXPECT_EQ(files_.opens, opens) << "the blocks were kept";
  EXPECT_THROW(store.read(bytes.size() - 1, 2), std::out_of_range);
}

// Whatever happened to the file, a block that isn't as it was read is never given, not even in
// part; blocks that are still as read are, and so is every block of a log that only grew.
TEST_F(FileStoreTest, ABlockThatChangedIsNeverGiven) {
  const std::string bytes = randomBytes(2 * Block + 100, 2);
  const struct Change {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool firstBlockStays;
    bool lastBlockStays;
  } changes[] = {
      {"appended", [](const std::string& path) { writeAt(path, 2 * Block + 100, "neu\n"); }, true,
       true},
      {"a byte rewritten in place",
       [](const std::string& path) { writeAt(path, 2 * Block + 50, "x"); }, true, false},
      {"truncated", [](const std::string& path) { ::truncate(path.c_str(), 2 * Block + 99); },
       false, false},
      {"emptied and written again",
       [&bytes](const std::string& path) {
         ::truncate(path.c_str(), 0);
         writeAt(path, 0, bytes.substr(0, Block));
       },
       false, false},
      {"rotated: the same bytes in another file",
       [&bytes](const std::string& path) {
         const std::string other = path + ".neu";
         std::filesystem::copy_file(path, other);
         std::filesystem::rename(other, path);
       },
       false, false},
      {"deleted", [](const std::string& path) { std::filesystem::remove(path); }, false, false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    FileStore store = storeOf(bytes);
    change.make(path_);
    std::string out = "vorher";
    if (change.lastBlockStays) {
      store.read(2 * Block, 100, out);
      EXPECT_EQ(out, "vorher" + bytes.substr(2 * Block));
    } else {
      EXPECT_THROW(store.read(2 * Block - 10, 20, out), FileChanged);
      EXPECT_EQ(out, "vorher") << "nothing of a changed range is given";
    }
    if (change.firstBlockStays)
      EXPECT_EQ(store.read(5, 10), bytes.substr(5, 10));
    else
      EXPECT_THROW(store.read(5, 10), FileChanged);
  }
}

// A block read before the change is the bytes of that read: it is still given from what was kept,
// while a block read only now is checked.
TEST_F(FileStoreTest, KeptBlocksAreThoseOfTheRead) {
  const std::string bytes = randomBytes(3 * Block, 3);
  FileStore store = storeOf(bytes);
  EXPECT_EQ(store.read(0, 10), bytes.substr(0, 10));
  writeAt(path_, 0, "xxxxxxxxxx");
  writeAt(path_, 2 * Block, "xxxxxxxxxx");
  EXPECT_EQ(store.read(0, 10), bytes.substr(0, 10));
  EXPECT_THROW(store.read(2 * Block, 10), FileChanged);
  // Reading through asks the file for every block, and keeps none.
  std::string out;
  EXPECT_THROW(store.readThrough(0, 10, out), FileChanged);
  EXPECT_EQ(out, "");
  store.readThrough(Block, 10, out);
  EXPECT_EQ(out, bytes.substr(Block, 10));
  const int opens = files_.opens;
  store.read(Block, 10);
  EXPECT_EQ(files_.opens, opens + 1) << "reading through kept nothing";
}

// Only the blocks used last are kept, so the store's memory stays bounded however much is read.
TEST_F(FileStoreTest, KeepsOnlyTheBlocksUsedLast) {
  const std::size_t blocks = FileStore::CachedBlocks + 8;
  const std::string bytes = randomBytes(blocks * Block, 4);
  FileStore store = storeOf(bytes);
  for (std::size_t block = 0; block < blocks; ++block) {
    EXPECT_EQ(store.read(block * Block + 7, 1), bytes.substr(block * Block + 7, 1));
    EXPECT_EQ(store.read(7, 1), bytes.substr(7, 1)) << "block 0 used again";
  }
  EXPECT_LE(store.memoryUsed(), (FileStore::CachedBlocks + 1) * Block);
  int opens = files_.opens;
  store.read(0, 1);
  store.read((blocks - 1) * Block, 1);
  EXPECT_EQ(files_.opens, opens) << "the blocks used last are kept";
  store.read(Block, 1);
  EXPECT_EQ(files_.opens, opens + 1) << "a block not used for long is read again";
}

// Between reads no descriptor of the file is open, whether the last read gave its bytes or found
// the file changed.
TEST_F(FileStoreTest, HoldsNoDescriptorBetweenReads) {
  const std::string bytes = randomBytes(3 * Block, 5);
  FileStore store = storeOf(bytes);
  store.read(0, 2 * Block);
  writeAt(path_, 2 * Block + 1, "x");
  EXPECT_THROW(store.read(0, 3 * Block), FileChanged);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code unreadable;
    EXPECT_NE(std::filesystem::read_symlink(entry.path(), unreadable).string(), path_);
  }
}

}  // namespace
}  // namespace text
