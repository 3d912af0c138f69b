#include "text/file_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/exception.h"
#include "platform/testing/temporary_directory.h"
#include "text/testing/random_bytes.h"

namespace text {
namespace {

constexpr std::size_t Block = FileStore::BlockSize;

using testing::randomBytes;

// A real file, counting how often it is read.
class CountingFile : public platform::OpenFile {
 public:
  CountingFile(std::unique_ptr<platform::OpenFile> file, int& reads)
      : file_(std::move(file)), reads_(reads) {}
  std::uint64_t size() const override { return file_->size(); }
  std::optional<platform::FileIdentity> identity() const override { return file_->identity(); }
  std::string readAt(std::uint64_t offset, std::size_t length) override {
    ++reads_;
    return file_->readAt(offset, length);
  }
  void read(platform::ContentSink& sink) override { file_->read(sink); }

 private:
  std::unique_ptr<platform::OpenFile> file_;
  int& reads_;
};

// Where a descriptor of this process leads, for each one open.
std::vector<std::string> openFiles() {
  std::vector<std::string> targets;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code unreadable;
    targets.push_back(std::filesystem::read_symlink(entry.path(), unreadable).string());
  }
  return targets;
}

std::size_t descriptorsOf(const std::string& path) {
  const std::vector<std::string> targets = openFiles();
  return static_cast<std::size_t>(std::count_if(
      targets.begin(), targets.end(),
      [&](const std::string& target) { return target == path || target == path + " (deleted)"; }));
}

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
    return FileStore(std::make_unique<CountingFile>(files_.open(path_), reads_),
                     std::move(fingerprints));
  }

  platform::testing::TemporaryDirectory directory_;
  platform::RealFileSystem files_;
  std::string path_;
  int reads_ = 0;
};

// Any range reads as it was read, within a block, across blocks and in the partial last one, and
// the blocks it took are kept: asked again, they read nothing.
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
    const int readsBefore = reads_;
    EXPECT_EQ(store.read(range.offset, range.length), bytes.substr(range.offset, range.length));
    EXPECT_LE(reads_, readsBefore + 4) << "a block read at most once";
  }
  const int reads = reads_;
  EXPECT_EQ(store.read(Block - 5, 2 * Block), bytes.substr(Block - 5, 2 * Block));
  EXPECT_EQ(reads_, reads) << "the blocks were kept";
  EXPECT_THROW(store.read(bytes.size() - 1, 2), std::out_of_range);
}

// Whatever happened to the file, a block that isn't as it was read is never given, not even in
// part; blocks that are still as read are, and so is every block of a log that only grew, or one
// whose name went (deleted, rotated): the store reads the file it was read from.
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
      {"truncated", [](const std::string& path) { ::truncate(path.c_str(), 2 * Block + 99); }, true,
       false},
      {"emptied and its first block written again",
       [&bytes](const std::string& path) {
         ::truncate(path.c_str(), 0);
         writeAt(path, 0, bytes.substr(0, Block));
       },
       true, false},
      {"emptied and written otherwise",
       [](const std::string& path) {
         ::truncate(path.c_str(), 0);
         writeAt(path, 0, std::string(3 * Block, 'x'));
       },
       false, false},
      {"rotated: another file under the name",
       [](const std::string& path) {
         const std::string other = path + ".neu";
         std::ofstream(other) << "neu\n";
         std::filesystem::rename(other, path);
       },
       true, true},
      {"deleted", [](const std::string& path) { std::filesystem::remove(path); }, true, true},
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
  const int reads = reads_;
  store.read(Block, 10);
  EXPECT_EQ(reads_, reads + 1) << "reading through kept nothing";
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
  const int reads = reads_;
  store.read(0, 1);
  store.read((blocks - 1) * Block, 1);
  EXPECT_EQ(reads_, reads) << "the blocks used last are kept";
  store.read(Block, 1);
  EXPECT_EQ(reads_, reads + 1) << "a block not used for long is read again";
}

// The store reads through the one descriptor it was given, opens none of its own, and lets the
// file go when it goes: a deleted log's space is freed then.
TEST_F(FileStoreTest, HoldsItsFileOpenUntilItGoes) {
  const std::string bytes = randomBytes(3 * Block, 5);
  {
    FileStore store = storeOf(bytes);
    EXPECT_EQ(descriptorsOf(path_), 1u);
    std::filesystem::remove(path_);
    EXPECT_EQ(store.read(0, 3 * Block), bytes);
    std::string out;
    store.readThrough(Block, 10, out);
    EXPECT_EQ(out, bytes.substr(Block, 10));
    EXPECT_EQ(descriptorsOf(path_), 1u) << "no descriptor of its own for a read";
  }
  EXPECT_EQ(descriptorsOf(path_), 0u);
}

// A file that can't be read now is told with the reason, and isn't taken for a change; a handle
// gone stale is one.
TEST_F(FileStoreTest, AReadErrorIsToldAndAStaleHandleIsAChange) {
  class FailingFile : public platform::OpenFile {
   public:
    explicit FailingFile(int code) : code_(code) {}
    std::uint64_t size() const override { return 100; }
    std::optional<platform::FileIdentity> identity() const override {
      return platform::FileIdentity{.device = 1, .inode = 2};
    }
    std::string readAt(std::uint64_t, std::size_t) override {
      throw platform::FileError("Datei app.log kann nicht gelesen werden. Fehler", code_);
    }
    void read(platform::ContentSink&) override {}

   private:
    int code_;
  };
  BlockFingerprints fingerprints;
  fingerprints.append(std::string(100, 'a'));
  FileStore unreadable(std::make_unique<FailingFile>(EIO), fingerprints);
  try {
    unreadable.read(0, 10);
    ADD_FAILURE() << "read";
  } catch (const FileUnreadable& error) {
    EXPECT_STREQ(error.what(), "Datei app.log kann nicht gelesen werden. Fehler");
  }
  FileStore stale(std::make_unique<FailingFile>(ESTALE), fingerprints);
  try {
    stale.read(0, 10);
    ADD_FAILURE() << "read";
  } catch (const FileUnreadable&) {
    ADD_FAILURE() << "a stale handle is a change";
  } catch (const FileChanged&) {
  }
}

}  // namespace
}  // namespace text
