#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_content.h"
#include "platform/file_system.h"

namespace platform::test_support {

/// Keeps what it is given; wants no more once it holds `stopAfterBytes`.
class RecordingSink : public ContentSink {
 public:
  explicit RecordingSink(std::size_t stopAfterBytes = SIZE_MAX) : stopAfterBytes_(stopAfterBytes) {}
  void begin(std::uint64_t size) override { sizes.push_back(size); }
  bool take(std::string_view chunk) override {
    ++chunks;
    bytes.append(chunk);
    return bytes.size() < stopAfterBytes_;
  }

  std::vector<std::uint64_t> sizes;
  std::string bytes;
  int chunks = 0;

 private:
  std::size_t stopAfterBytes_;
};

/// The bytes `files.read` gives for `path`, as one string.
inline std::string readAll(const FileSystem& files, const std::string& path) {
  RecordingSink sink;
  files.read(path, sink);
  return std::move(sink.bytes);
}

}  // namespace platform::test_support
