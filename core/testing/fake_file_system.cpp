#include "core/testing/fake_file_system.h"

#include <new>
#include <utility>

#include "platform/exception.h"
#include "platform/testing/string_file.h"

namespace core::testing {

bool FakeFileSystem::exists(const std::string& path) const {
  auto found = entries_.find(path);
  return found != entries_.end() && !found->second.directory;
}

std::optional<platform::DateTime> FakeFileSystem::lastWriteTime(const std::string& path) const {
  auto found = entries_.find(path);
  if (found == entries_.end() || found->second.directory || !found->second.lastWriteReadable)
    return std::nullopt;
  return found->second.lastWrite;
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
