#include "core/snapshot.h"

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/fake_file_system.h"
#include "core/testing/take_snapshot.h"
#include "platform/exception.h"

namespace core {
namespace {

// A preallocated log: gigabytes long, its text ends where its stored bytes do.
TEST(TakeSnapshotTest, ASparseFileIsWeighedByWhatItStores) {
  struct SparseFile : platform::OpenFile {
    std::uint64_t size() const override { return std::uint64_t{1} << 40; }
    std::uint64_t bytesBeforeHole() const override { return 4096; }
    std::string readAt(std::uint64_t offset, std::size_t length) override {
      return offset == 0 ? std::string("head line\n\0\0\0", 13) : std::string(length, '\0');
    }
    void read(platform::ContentSink& sink) override {
      if (sink.take(std::string("head line\n\0\0\0", 13)))
        ADD_FAILURE() << "reading goes on past the NUL";
    }
  };
  struct SparseFiles : testing::FakeFileSystem {
    std::unique_ptr<platform::OpenFile> open(const std::string&) const override {
      return std::make_unique<SparseFile>();
    }
  } files;
  EXPECT_EQ(testing::takeSnapshot(files, "log"), "head line\r\n");
}

// Where lines end is tested case by case with the text (text/log_text_test.cpp); here, that a
// snapshot's text follows the rule.
TEST(TakeSnapshotTest, ReadsThroughTheFileSystemAndPassesItsErrorOn) {
  testing::FakeFileSystem files;
  files.file("log").content = "one\ntwo";
  EXPECT_EQ(testing::takeSnapshot(files, "log"), "one\r\ntwo\r\n");

  files.file("log").readFailure = "Datei /x/log kann nicht geöffnet werden. Zugriff verweigert";
  try {
    testing::takeSnapshot(files, "log");
    FAIL() << "no error";
  } catch (const platform::Exception& error) {
    EXPECT_STREQ(error.what(), "Datei /x/log kann nicht geöffnet werden. Zugriff verweigert");
  }
}

}  // namespace
}  // namespace core
