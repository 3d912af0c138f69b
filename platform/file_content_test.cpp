#include "platform/file_content.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <thread>

#include "platform/exception.h"
#include "platform/file_descriptor.h"
#include "platform/testing/temporary_directory.h"

namespace platform {
namespace {

constexpr std::uint64_t NoLimit = std::numeric_limits<std::uint64_t>::max();

class FileContentTest : public ::testing::Test {
 protected:
  FileDescriptor openForReading(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(file.isOpen()) << path;
    return file;
  }

  test_support::TemporaryDirectory directory_;
};

TEST_F(FileContentTest, StopsAtTheSizeTakenAtTheStart) {
  const std::string path = directory_.write("growing.log", "line one\r\n");
  const FileDescriptor file = openForReading(path);
  // Another program appends after we took the size: that belongs to the next read.
  {
    const FileDescriptor writer(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_EQ(::write(writer.get(), "line two\r\n", 10), 10);
  }
  EXPECT_EQ(readFileContent(file.get(), 10, NoLimit), "line one\r\n");
}

TEST_F(FileContentTest, AFileThatShrankGivesOnlyTheBytesItStillHas) {
  const FileDescriptor file = openForReading(directory_.write("short.log", "0123456789"));
  EXPECT_EQ(readFileContent(file.get(), 100, NoLimit), "0123456789");
}

TEST_F(FileContentTest, EndsRightAfterTheFirstNul) {
  const FileDescriptor file = openForReading(directory_.write("nul.log", {"ab\0cd\0ef", 8}));
  EXPECT_EQ(readFileContent(file.get(), 8, NoLimit), std::string("ab\0", 3));
}

TEST_F(FileContentTest, ReadsLargeFilesWholeAcrossChunks) {
  std::string content(2 * ReadChunkBytes + 123, '\0');
  for (std::size_t index = 0; index < content.size(); ++index) {
    content[index] = static_cast<char>('a' + index % 23);
  }
  const FileDescriptor file = openForReading(directory_.write("large.log", content));
  EXPECT_EQ(readFileContent(file.get(), content.size(), NoLimit), content);
}

TEST_F(FileContentTest, FindsANulInALaterChunk) {
  std::string content(ReadChunkBytes + 5, 'x');
  content += std::string("\0tail", 5);
  const FileDescriptor file = openForReading(directory_.write("late-nul.log", content));
  const std::string read = readFileContent(file.get(), content.size(), NoLimit);
  EXPECT_EQ(read, content.substr(0, ReadChunkBytes + 6));
}

TEST_F(FileContentTest, AHugeSparseFileCostsOneChunk) {
  const std::string path = directory_.write("sparse.log", "");
  ASSERT_EQ(::truncate(path.c_str(), std::int64_t{20} << 30), 0);
  const FileDescriptor file = openForReading(path);
  // Its first byte is NUL, so nothing after the first chunk is read or allocated.
  EXPECT_EQ(readFileContent(file.get(), std::uint64_t{20} << 30, ReadChunkBytes),
            std::string(1, '\0'));
}

TEST_F(FileContentTest, RefusesWhatExceedsTheMemoryBudgetBeforeAllocating) {
  const std::string content(ReadChunkBytes + 1, 'x');
  const FileDescriptor file = openForReading(directory_.write("big.log", content));
  try {
    // A terabyte would never be allocated; the budget stops it first.
    readFileContent(file.get(), std::uint64_t{1} << 40, ReadChunkBytes);
    FAIL() << "no exception";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(), OutOfMemoryMessage);
  }
  ASSERT_EQ(::lseek(file.get(), 0, SEEK_SET), 0);
  EXPECT_THROW(readFileContent(file.get(), content.size(), 1'000), Exception);
  ASSERT_EQ(::lseek(file.get(), 0, SEEK_SET), 0);
  EXPECT_EQ(readFileContent(file.get(), content.size(), content.size()), content);
}

TEST_F(FileContentTest, CollectsPartialReads) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const FileDescriptor readEnd(ends[0]);
  FileDescriptor writeEnd(ends[1]);
  const std::string expected(600, 'p');
  // Byte by byte from another thread, so read() keeps returning less than was asked for.
  std::thread writer([&writeEnd, &expected] {
    for (const char byte : expected) {
      if (::write(writeEnd.get(), &byte, 1) != 1)
        break;
    }
    writeEnd.reset();
  });
  const std::string read = readFileContent(readEnd.get(), 1'000, NoLimit);
  writer.join();
  EXPECT_EQ(read, expected);
}

TEST_F(FileContentTest, ReportsAFailingRead) {
  const FileDescriptor directory(::open(directory_.path().c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(directory.isOpen());
  try {
    readFileContent(directory.get(), 10, NoLimit);
    FAIL() << "no exception";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), EISDIR);
  }
}

}  // namespace
}  // namespace platform
