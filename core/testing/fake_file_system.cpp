#include "core/testing/fake_file_system.h"

#include <new>

#include "platform/exception.h"

namespace core::testing {

bool FakeFileSystem::exists(const std::string& path) const {
  auto found = entries_.find(path);
  return found != entries_.end() && !found->second.directory;
}

bool FakeFileSystem::lastWriteTime(const std::string& path, platform::DateTime& time) const {
  auto found = entries_.find(path);
  if (found == entries_.end() || found->second.directory || !found->second.lastWriteReadable) {
    return false;
  }
  time = found->second.lastWrite;
  return true;
}

void FakeFileSystem::read(const std::string& path, platform::ContentSink& sink) const {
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
  const std::string& content = found->second.content;
  sink.begin(content.size());
  for (std::size_t at = 0; at < content.size(); at += chunkBytes) {
    if (!sink.take(std::string_view(content).substr(at, chunkBytes)))
      return;
  }
}

}  // namespace core::testing
