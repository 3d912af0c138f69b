#include "core/testing/fake_file_system.h"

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

std::unique_ptr<platform::OpenFile> FakeFileSystem::open(const std::string& path) const {
  ++reads_;
  if (whileReading)
    whileReading();
  auto found = entries_.find(path);
  if (found == entries_.end()) {
    throw platform::Exception("Datei " + path + " kann nicht geöffnet werden. Fehlt");
  }
  if (found->second.outOfMemory)
    throw std::bad_alloc();
  if (!found->second.readFailure.empty())
    throw platform::Exception(found->second.readFailure);
  return std::make_unique<platform::testing::StringFile>(found->second.content, chunkBytes);
}

}  // namespace core::testing
