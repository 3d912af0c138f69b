#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_content.h"
#include "platform/file_system.h"

namespace platform::testing {

/// Keeps what it is given; wants no more once it holds `stopAfterBytes`.
class RecordingSink : public ContentSink {
 public:
  explicit RecordingSink(std::size_t stopAfterBytes = SIZE_MAX) : stopAfterBytes_(stopAfterBytes) {}
  bool take(std::string_view chunk) override {
    ++chunks;
    bytes.append(chunk);
    return bytes.size() < stopAfterBytes_;
  }

  std::string bytes;
  int chunks = 0;

 private:
  std::size_t stopAfterBytes_;
};

/// The bytes of the file `path` as `files` opens and reads it, as one string.
inline std::string readAll(const FileSystem& files, const std::string& path) {
  RecordingSink sink;
  files.open(path)->read(sink);
  return std::move(sink.bytes);
}

}  // namespace platform::testing
