/*
 * Runs readFileContent() against real descriptors: files, a pipe and a directory. Each test passes
 * a size that matches, undercuts or exceeds what the descriptor can deliver, then checks the
 * bytes, the number of chunks or the error that comes out. A RecordingSink stands at the receiving
 * end, and FileDescriptor keeps the descriptors open for the length of the read.
 */
#include "platform/file_content.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <thread>

#include "platform/file_descriptor.h"
#include "platform/testing/recording_sink.h"
#include "platform/testing/temporary_directory.h"

namespace platform {
namespace {

using testing::RecordingSink;

class FileContentTest : public ::testing::Test {
 protected:
  FileDescriptor openForReading(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // EXPECT, not ASSERT: ASSERT returns without a value, which a function with a result can't do.
    EXPECT_TRUE(file.isOpen()) << path;
    return file;
  }

  testing::TemporaryDirectory directory_;
};

TEST_F(FileContentTest, StopsAtTheSizeTakenAtTheStart) {
  const std::string path = directory_.write("growing.log", "line one\r\n");
  const FileDescriptor file = openForReading(path);
  // Another program appends after we took the size: that belongs to the next read.
  {
    const FileDescriptor writer(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_EQ(::write(writer.get(), "line two\r\n", 10), 10);
  }
  RecordingSink sink;
  readFileContent(file.get(), 10, sink);
  EXPECT_EQ(sink.bytes, "line one\r\n");
}

TEST_F(FileContentTest, AFileThatShrankGivesOnlyTheBytesItStillHas) {
  const FileDescriptor file = openForReading(directory_.write("short.log", "0123456789"));
  RecordingSink sink;
  readFileContent(file.get(), 100, sink);
  EXPECT_EQ(sink.bytes, "0123456789");
}

TEST_F(FileContentTest, ReadsLargeFilesWholeInChunks) {
  // Two full chunks and a rest of 123 bytes make the three chunks expected below.
  std::string content(2 * ReadChunkBytes + 123, '\0');
  for (std::size_t index = 0; index < content.size(); ++index) {
    // The pattern repeats every 23 bytes, which doesn't divide a 256 KiB chunk: the second chunk
    // starts at 'n', so repeated or swapped chunks would show.
    content[index] = static_cast<char>('a' + index % 23);
  }
  const FileDescriptor file = openForReading(directory_.write("large.log", content));
  RecordingSink sink;
  readFileContent(file.get(), content.size(), sink);
  EXPECT_EQ(sink.bytes, content);
  EXPECT_EQ(sink.chunks, 3);
}

TEST_F(FileContentTest, AHugeSparseFileIsReadOnlyAsFarAsTheSinkWants) {
  const std::string path = directory_.write("sparse.log", "");
  ASSERT_EQ(::truncate(path.c_str(), std::int64_t{20} << 30), 0);
  const FileDescriptor file = openForReading(path);
  // One byte is enough for this sink, but a chunk arrives whole, so a full ReadChunkBytes is
  // recorded before the read stops.
  RecordingSink sink(1);
  readFileContent(file.get(), std::uint64_t{20} << 30, sink);
  EXPECT_EQ(sink.chunks, 1);
  EXPECT_EQ(sink.bytes.size(), ReadChunkBytes);
}

// The pipe is written from a thread of its own.
using FileContentThreadsTest = FileContentTest;

TEST_F(FileContentThreadsTest, CollectsPartialReads) {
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
    // The reader asks for 1,000 bytes and gets 600: only closing the last write end lets read()
    // report the end instead of waiting forever.
    writeEnd.reset();
  });
  RecordingSink sink;
  readFileContent(readEnd.get(), 1'000, sink);
  writer.join();
  EXPECT_EQ(sink.bytes, expected);
}

TEST_F(FileContentTest, ReportsAFailingRead) {
  // A directory opens read-only without complaint; it is read() that fails.
  const FileDescriptor directory(::open(directory_.path().c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(directory.isOpen());
  RecordingSink sink;
  try {
    readFileContent(directory.get(), 10, sink);
    FAIL() << "no exception";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), EISDIR);
  }
}

}  // namespace
}  // namespace platform
