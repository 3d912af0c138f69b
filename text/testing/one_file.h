#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/exception.h"
#include "platform/file_system.h"
#include "text/log_text.h"

namespace text::testing {

/// One file in memory under one name, whatever the path, as its writer changes it: change
/// `content` to write it in place, replace() to put another file under the name, remove() to
/// delete it. A file opened reads the file it opened as it is now, within the size it had then,
/// wherever the name went: one that left the name keeps the bytes it had when it left.
class OneFile : public platform::FileSystem {
 public:
  std::optional<platform::FileStatus> status(const std::string&) const override {
    if (removed_)
      return std::nullopt;
    return platform::FileStatus{.lastWrite = 0, .size = content.size(), .identity = identity};
  }
  std::unique_ptr<platform::OpenFile> open(const std::string&) const override {
    return openInChunks(chunkBytes);
  }
  /// Opened, its content read in chunks of `chunk` bytes, so lines and CR LF pairs span them.
  std::unique_ptr<platform::OpenFile> openInChunks(std::size_t chunk) const {
    if (removed_)
      throw platform::FileError("Datei app.log kann nicht geöffnet werden. Fehlt", ENOENT);
    if (openFailure != 0)
      throw platform::FileError(
          "Datei app.log kann nicht geöffnet werden. Fehler " + std::to_string(openFailure),
          openFailure);
    return std::make_unique<Opened>(*this, identity, content.size(), chunk);
  }

  /// Another file takes the name (a rotation), holding `newContent`.
  void replace(std::string newContent) {
    if (!removed_)
      left_[identity.inode] = std::move(content);
    removed_ = false;
    ++identity.inode;
    content = std::move(newContent);
  }
  /// The name names nothing now.
  void remove() {
    left_[identity.inode] = std::move(content);
    content.clear();
    removed_ = true;
  }

  std::string content;
  /// When not 0, every open fails with this error code.
  int openFailure = 0;
  /// When not 0, every read of a file opened fails with this error code.
  int readFailure = 0;
  platform::FileIdentity identity{.device = 1, .inode = 1};
  std::size_t chunkBytes = 7;
  const FilePlace place{};

 private:
  class Opened : public platform::OpenFile {
   public:
    Opened(const OneFile& disk, platform::FileIdentity identity, std::uint64_t size,
           std::size_t chunk)
        : disk_(disk), identity_(identity), size_(size), chunk_(chunk) {}

    std::uint64_t size() const override { return size_; }
    std::optional<platform::FileIdentity> identity() const override { return identity_; }
    std::string readAt(std::uint64_t offset, std::size_t length) override {
      const std::string_view bytes = readable();
      if (offset >= bytes.size())
        return {};
      return std::string(bytes.substr(static_cast<std::size_t>(offset), length));
    }
    void read(platform::ContentSink& sink) override {
      for (std::size_t at = 0; at < readable().size(); at += chunk_) {
        if (!sink.take(readable().substr(at, chunk_)))
          return;
      }
    }
    std::unique_ptr<platform::OpenFile> duplicate() const override {
      return std::make_unique<Opened>(*this);
    }

   private:
    // The file's bytes now, up to the size at the open.
    std::string_view readable() const {
      if (disk_.readFailure != 0)
        throw platform::FileError(
            "Datei app.log kann nicht gelesen werden. Fehler " + std::to_string(disk_.readFailure),
            disk_.readFailure);
      const std::string* bytes = &disk_.content;
      if (disk_.removed_ || disk_.identity != identity_) {
        const auto left = disk_.left_.find(identity_.inode);
        if (left == disk_.left_.end())
          throw platform::FileError("Datei app.log kann nicht gelesen werden. Veraltet", ESTALE);
        bytes = &left->second;
      }
      return std::string_view(*bytes).substr(
          0, static_cast<std::size_t>(std::min<std::uint64_t>(size_, bytes->size())));
    }

    const OneFile& disk_;
    platform::FileIdentity identity_;
    std::uint64_t size_;
    std::size_t chunk_;
  };

  /// The files that left the name, by inode.
  std::map<std::uint64_t, std::string> left_;
  bool removed_ = false;
};

}  // namespace text::testing
