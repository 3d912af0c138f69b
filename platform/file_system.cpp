// The watched file belongs to another program that keeps writing it, so we only ever open it
// read-only, never create it and never lock it. O_NONBLOCK keeps a FIFO or device from stalling
// the GUI thread in open(); only regular files are read at all, and only up to the size they had
// when reading began, so every read is bounded.

#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/absolute_path.h"
#include "platform/exception.h"
#include "platform/file_content.h"
#include "platform/file_descriptor.h"
#include "platform/os_error_text.h"

namespace platform {
namespace {

// The OS text as the end of our own sentence: without its closing period or line break.
std::string trimmedOsErrorText(int errorCode) {
  std::string text = osErrorText(errorCode);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

[[noreturn]] void throwFileError(const std::string& path, const char* failure, int errorCode) {
  throw FileError("Datei " + absolutePath(path) + " kann nicht " + failure + ". " +
                      trimmedOsErrorText(errorCode),
                  errorCode);
}

}  // namespace

std::optional<FileStatus> RealFileSystem::status(const std::string& path) const {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode))
    return std::nullopt;
  return FileStatus{
      .lastWrite = localDateTimeFromUnix(status.st_mtim.tv_sec, status.st_mtim.tv_nsec),
      .size = static_cast<std::uint64_t>(status.st_size),
      .identity = {.device = static_cast<std::uint64_t>(status.st_dev),
                   .inode = static_cast<std::uint64_t>(status.st_ino)},
      .changeTime = std::int64_t{status.st_ctim.tv_sec} * 1'000'000'000 + status.st_ctim.tv_nsec};
}

void OpenFile::readFrom(std::uint64_t offset, ContentSink& sink) {
  class Skipping : public ContentSink {
   public:
    Skipping(std::uint64_t skip, ContentSink& sink) : skip_(skip), sink_(sink) {}
    bool take(std::string_view chunk) override {
      const auto skipped = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, chunk.size()));
      skip_ -= skipped;
      chunk.remove_prefix(skipped);
      return chunk.empty() || sink_.take(chunk);
    }

   private:
    std::uint64_t skip_;
    ContentSink& sink_;
  } skipping(offset, sink);
  read(skipping);
}

std::unique_ptr<OpenFile> OpenFile::duplicate() const {
  throw std::logic_error("a file without an identity is never read again");
}

namespace {

class RealOpenFile : public OpenFile {
 public:
  RealOpenFile(std::string path, FileDescriptor file, std::uint64_t size, std::uint64_t stored,
               std::optional<FileIdentity> identity)
      : path_(std::move(path)),
        file_(std::move(file)),
        size_(size),
        stored_(stored),
        identity_(identity) {}

  std::uint64_t size() const override { return size_; }
  std::uint64_t bytesBeforeHole() const override { return stored_; }
  std::optional<FileIdentity> identity() const override { return identity_; }

  std::string readAt(std::uint64_t offset, std::size_t length) override {
    if (offset >= size_)
      return {};
    try {
      return readFileRange(
          file_.get(), offset,
          static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset)));
    } catch (const std::system_error& error) {
      throwFileError(path_, "gelesen werden", error.code().value());
    }
  }

  void willRead(std::uint64_t offset, std::uint64_t length) const override {
    // A hint: what it can't do, the read does later.
    static_cast<void>(::posix_fadvise(file_.get(), static_cast<off_t>(offset),
                                      static_cast<off_t>(length), POSIX_FADV_WILLNEED));
  }

  void read(ContentSink& sink) override { readFrom(0, sink); }

  std::unique_ptr<OpenFile> duplicate() const override {
    if (!identity_)
      return OpenFile::duplicate();
    FileDescriptor again(::fcntl(file_.get(), F_DUPFD_CLOEXEC, 0));
    if (!again.isOpen())
      throwFileError(path_, "geöffnet werden", errno);
    return std::make_unique<RealOpenFile>(path_, std::move(again), size_, stored_, identity_);
  }

  void readFrom(std::uint64_t offset, ContentSink& sink) override {
    if (offset >= size_)
      return;
    try {
      if (::lseek(file_.get(), static_cast<off_t>(offset), SEEK_SET) < 0)
        throw std::system_error(errno, std::generic_category(), "lseek");
      readFileContent(file_.get(), size_ - offset, sink);
    } catch (const std::system_error& error) {
      throwFileError(path_, "gelesen werden", error.code().value());
    }
  }

 private:
  std::string path_;
  FileDescriptor file_;
  std::uint64_t size_;
  std::uint64_t stored_;
  std::optional<FileIdentity> identity_;
};

// Where the text of a file of `size` bytes can end at the latest: at its first hole, which reads as
// NUL bytes. The allocated blocks alone would say less than the file holds where the file system
// compresses; they are only the fallback where holes can't be asked for.
std::uint64_t textBound(int descriptor, std::uint64_t size) {
  if (size == 0)
    return 0;
  const off_t hole = ::lseek(descriptor, 0, SEEK_HOLE);
  if (hole >= 0 && ::lseek(descriptor, 0, SEEK_SET) == 0)
    return std::min(size, static_cast<std::uint64_t>(hole));
  struct stat status {};
  if (::fstat(descriptor, &status) != 0)
    return size;
  return std::min(size, static_cast<std::uint64_t>(status.st_blocks) * 512);
}

}  // namespace

std::unique_ptr<OpenFile> RealFileSystem::open(const std::string& path) const {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.isOpen())
    throwFileError(path, "geöffnet werden", errno);

  struct stat status {};
  if (::fstat(file.get(), &status) != 0)
    throwFileError(path, "geöffnet werden", errno);
  // open() lets a directory through for reading; as a file to show it can't be opened.
  if (S_ISDIR(status.st_mode))
    throwFileError(path, "geöffnet werden", EISDIR);
  // FIFOs, sockets and devices have no size to stop at; their content counts as empty.
  const bool regular = S_ISREG(status.st_mode);
  const std::uint64_t size = regular ? static_cast<std::uint64_t>(status.st_size) : 0;
  std::optional<FileIdentity> identity;
  if (regular) {
    identity = FileIdentity{.device = static_cast<std::uint64_t>(status.st_dev),
                            .inode = static_cast<std::uint64_t>(status.st_ino)};
  }
  const std::uint64_t stored = textBound(file.get(), size);
  return std::make_unique<RealOpenFile>(path, std::move(file), size, stored, identity);
}

}  // namespace platform
