#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/testing/temporary_directory.h"
#include "text/log_text.h"
#include "text/testing/random_lines.h"
#include "text/testing/reference_lines.h"

// A text left in a real file, against a model of what it read. Between reads and between look-ups
// the file is appended to, rewritten in place (its size and last-write time kept), truncated, or
// renamed away, replaced and deleted, also while a read goes on; reads are whole or may be append
// reads. Every line the text hands out is the last read's own, or the look-up reports the change,
// and only when the file read (kept open, wherever its name went) no longer holds what that
// read's line came from.

namespace text {
namespace {

constexpr std::size_t Block = FileStore::BlockSize;
using testing::randomLines;

// A file as it is read: what the read took, and a change of the file made once it has taken its
// first chunk.
class ObservedFile : public platform::OpenFile {
 public:
  explicit ObservedFile(std::unique_ptr<platform::OpenFile> file) : file_(std::move(file)) {}
  std::uint64_t size() const override { return file_->size(); }
  std::uint64_t bytesBeforeHole() const override { return file_->bytesBeforeHole(); }
  std::optional<platform::FileIdentity> identity() const override { return file_->identity(); }
  std::string readAt(std::uint64_t offset, std::size_t length) override {
    return file_->readAt(offset, length);
  }
  std::unique_ptr<platform::OpenFile> duplicate() const override { return file_->duplicate(); }
  void read(platform::ContentSink& sink) override { readFrom(0, sink); }
  void readFrom(std::uint64_t offset, platform::ContentSink& sink) override {
    struct Taking : platform::ContentSink {
      ObservedFile& file;
      platform::ContentSink& sink;
      Taking(ObservedFile& observed, platform::ContentSink& to) : file(observed), sink(to) {}
      bool take(std::string_view chunk) override {
        file.taken.append(chunk);
        const bool more = sink.take(chunk);
        if (file.afterFirstChunk)
          std::exchange(file.afterFirstChunk, nullptr)();
        return more;
      }
    } taking(*this, sink);
    file_->readFrom(offset, taking);
  }

  std::string taken;
  std::function<void()> afterFirstChunk;

 private:
  std::unique_ptr<platform::OpenFile> file_;
};

class StoredTextModel {
 public:
  explicit StoredTextModel(std::mt19937& random) : random_(random) {
    // More blocks than the store keeps, so that look-ups read blocks from the file.
    write(randomLines(random_, (FileStore::CachedBlocks + 32) * Block));
  }

  // An append read takes what lies before its start from the read before, unchecked but for a
  // few blocks: the text is then that read's bytes up to there and the file's from there on.
  //
  // With `changeDuringTheRead`, the file changes once its first chunk has been read: the text then
  // holds what the read took, part of it from before the change and part from after, and its
  // lines are given only where the file still holds them as taken.
  void read(bool mayReadAppended, bool changeDuringTheRead = false) {
    const FilePlace place{mayReadAppended};
    ObservedFile file(files_.open(path_));
    // From here on the text reads the file opened, also when a change during the read renames it.
    readIdentity_ = *file.identity();
    if (changeDuringTheRead)
      file.afterFirstChunk = [this] { change(); };
    const TextChange made = text_.readLines(file, {}, &place);
    ASSERT_TRUE(text_.leftInFile());
    ASSERT_TRUE(mayReadAppended || made.readFrom == 0);
    read_ = read_.substr(0, made.readFrom) + file.taken;
    appendReads_ += made.readFrom > 0;
    changedDuringReads_ += changeDuringTheRead;
    lines_ = testing::referenceLines(read_);
  }

  // A few lines anywhere, and the one where the file changed last: each the read's own, or a
  // change the file really shows.
  void lookUp() {
    for (int lookUp = 0; lookUp < 8 && text_.lineCount() > 0; ++lookUp) {
      std::size_t line = random_() % text_.lineCount();
      if (lookUp == 0 && changedAt_ < read_.size())
        line = lineAt(changedAt_);
      try {
        ASSERT_EQ(text_.fetchLine(line), lines_.lines[line]) << "line " << line;
        ++given_;
      } catch (const FileChanged&) {
        ASSERT_FALSE(stillHolds(line)) << "line " << line << " was there to give";
        ++refused_;
      }
    }
  }

  void change() {
    switch (random_() % 4) {
      case 0: {  // appended
        const std::string lines = randomLines(random_, random_() % 3000);
        std::ofstream(path_, std::ios::binary | std::ios::app) << lines;
        now_ += lines;
        break;
      }
      case 1: {  // rewritten in place, size and last-write time as they were
        if (now_.empty())
          break;
        const auto written = std::filesystem::last_write_time(path_);
        const std::size_t at = random_() % now_.size();
        changedAt_ = at;
        const std::size_t length = std::min<std::size_t>(1 + random_() % 200, now_.size() - at);
        const std::string piece = randomLines(random_, length).substr(0, length);
        now_.replace(at, length, piece);
        const int file = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::pwrite(file, piece.data(), length, static_cast<off_t>(at)),
                  static_cast<ssize_t>(length));
        ::close(file);
        std::filesystem::last_write_time(path_, written);
        break;
      }
      case 2:  // truncated
        now_.resize(random_() % (now_.size() + 1));
        ASSERT_EQ(::truncate(path_.c_str(), static_cast<off_t>(now_.size())), 0);
        break;
      case 3: {  // renamed away and replaced by a file that differs from some place on
        if (identity() == readIdentity_)
          readFileLeft_ = now_;
        std::filesystem::rename(path_, path_ + ".1");
        const std::string kept = now_.substr(0, random_() % (now_.size() + 1));
        write(kept + randomLines(random_, random_() % (4 * Block)));
        std::filesystem::remove(path_ + ".1");
        break;
      }
    }
  }

  int given() const { return given_; }
  int refused() const { return refused_; }
  int appendReads() const { return appendReads_; }
  int changedDuringReads() const { return changedDuringReads_; }

 private:
  void write(const std::string& bytes) {
    now_ = bytes;
    directory_.write("app.log.neu", bytes);
    std::filesystem::rename(directory_.file("app.log.neu"), path_);
  }

  platform::FileIdentity identity() const { return files_.status(path_)->identity; }

  // The read's line that holds byte `offset`.
  std::size_t lineAt(std::uint64_t offset) const {
    return static_cast<std::size_t>(
        std::upper_bound(lines_.starts.begin(), lines_.starts.end(), offset) -
        lines_.starts.begin());
  }

  // Whether the file read, as it is now, holds unchanged every block that the read's line came
  // from.
  bool stillHolds(std::size_t line) const {
    const std::string& held = identity() == readIdentity_ ? now_ : readFileLeft_;
    const std::uint64_t start = line == 0 ? 0 : lines_.starts[line - 1];
    const std::uint64_t end = line < lines_.starts.size() ? lines_.starts[line] : read_.size();
    if (end == start)
      return true;
    const std::size_t from = static_cast<std::size_t>(start / Block) * Block;
    const std::size_t to =
        std::min(read_.size(), static_cast<std::size_t>((end - 1) / Block + 1) * Block);
    return held.size() >= to && held.compare(from, to - from, read_, from, to - from) == 0;
  }

  std::mt19937& random_;
  platform::testing::TemporaryDirectory directory_;
  platform::RealFileSystem files_;
  const std::string path_ = directory_.file("app.log");
  LogText text_;
  std::string now_;   // the file as it is
  std::string read_;  // the file as the last read found it
  platform::FileIdentity readIdentity_;
  std::string readFileLeft_;  // the file read, once another took its name
  testing::ReferenceLines lines_;
  std::uint64_t changedAt_ = ~std::uint64_t{0};
  int given_ = 0;
  int refused_ = 0;
  int appendReads_ = 0;
  int changedDuringReads_ = 0;
};

TEST(StoredTextModelTest, EveryLineFetchedIsTheLastReadsOwnOrAChange) {
  std::mt19937 random(25);
  StoredTextModel model(random);
  model.read(false);
  for (int step = 0; step < 400; ++step) {
    ASSERT_NO_FATAL_FAILURE(model.lookUp());
    if (random() % 3 == 0)
      ASSERT_NO_FATAL_FAILURE(model.read(random() % 2 == 0, random() % 4 == 0));
    else
      ASSERT_NO_FATAL_FAILURE(model.change());
  }
  // Both ways were taken many times: the check saw changes and gave lines across them.
  EXPECT_GT(model.given(), 500) << model.refused();
  EXPECT_GT(model.refused(), 20) << model.given();
  EXPECT_GT(model.appendReads(), 10);
  EXPECT_GT(model.changedDuringReads(), 10);
}

}  // namespace
}  // namespace text
