#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"

namespace platform::testing {

/// A file held in memory, read in chunks of `chunkBytes` so lines and CR LF pairs span them.
class StringFile : public OpenFile {
 public:
  explicit StringFile(std::string content, std::size_t chunkBytes = 7,
                      std::optional<FileIdentity> identity = std::nullopt)
      : content_(std::move(content)), chunkBytes_(chunkBytes), identity_(identity) {}

  std::uint64_t size() const override { return content_.size(); }
  /// None unless given: a file whose bytes can't be read again.
  std::optional<FileIdentity> identity() const override { return identity_; }

  std::string readAt(std::uint64_t offset, std::size_t length) override {
    return offset < content_.size() ? content_.substr(static_cast<std::size_t>(offset), length)
                                    : std::string();
  }

  /// Nobody writes a file in memory: its duplicate is a copy.
  std::unique_ptr<OpenFile> duplicate() const override {
    if (!identity_)
      return OpenFile::duplicate();
    return std::make_unique<StringFile>(*this);
  }

  void read(ContentSink& sink) override {
    for (std::size_t at = 0; at < content_.size(); at += chunkBytes_) {
      if (!sink.take(std::string_view(content_).substr(at, chunkBytes_)))
        return;
    }
  }

 private:
  std::string content_;
  std::size_t chunkBytes_;
  std::optional<FileIdentity> identity_;
};

}  // namespace platform::testing
