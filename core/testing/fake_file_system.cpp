#include "core/testing/fake_file_system.h"

#include <algorithm>
#include <functional>
#include <new>
#include <utility>

#include "platform/exception.h"
#include "platform/testing/string_file.h"

namespace core::testing {

std::optional<platform::FileStatus> FakeFileSystem::status(const std::string& path) const {
  ++looks_;
  auto found = entries_.find(path);
  if (found == entries_.end() || found->second.directory)
    return std::nullopt;
  const Entry& entry = found->second;
  return platform::FileStatus{.lastWrite = entry.lastWrite,
                              .size = entry.content.size(),
                              .identity = {.device = 1, .inode = entry.inode},
                              .changeTime = entry.changeTime};
}

namespace {

// An opened file whose bytes are taken when they are first read, as a real file's are: a read
// started ahead meets what the file holds when it reads, not when it was opened.
class FakeOpenFile : public platform::OpenFile {
 public:
  FakeOpenFile(const FakeFileSystem& files, std::function<std::string()> take, std::uint64_t size)
      : files_(files), take_(std::move(take)), size_(size) {}

  std::uint64_t size() const override { return size_; }
  std::string readAt(std::uint64_t offset, std::size_t length) override {
    return bytes().readAt(offset, length);
  }
  void read(platform::ContentSink& sink) override { bytes().read(sink); }

 private:
  platform::testing::StringFile& bytes() {
    if (!taken_) {
      std::string content = take_();
      content.resize(std::min<std::size_t>(content.size(), size_));
      taken_ =
          std::make_unique<platform::testing::StringFile>(std::move(content), files_.chunkBytes);
    }
    return *taken_;
  }

  const FakeFileSystem& files_;
  std::function<std::string()> take_;
  std::uint64_t size_;
  std::unique_ptr<platform::testing::StringFile> taken_;
};

}  // namespace

std::unique_ptr<platform::OpenFile> FakeFileSystem::open(const std::string& path) const {
  ++reads_;
  if (whileOpening)
    whileOpening();
  auto found = entries_.find(path);
  if (found == entries_.end()) {
    throw platform::Exception("Datei " + path + " kann nicht geöffnet werden. Fehlt");
  }
  if (!found->second.readFailure.empty())
    throw platform::Exception(found->second.readFailure);
  // An opened file keeps its bytes when its name goes: those it had then.
  const auto take = [this, path, kept = found->second.content] {
    if (whileReading)
      whileReading();
    auto now = entries_.find(path);
    if (now == entries_.end())
      return kept;
    if (now->second.outOfMemory)
      throw std::bad_alloc();
    return now->second.content;
  };
  return std::make_unique<FakeOpenFile>(*this, take, found->second.content.size());
}

}  // namespace core::testing
