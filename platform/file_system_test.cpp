/*
 * Exercises RealFileSystem and the OpenFile objects it hands out on real files, links, FIFOs,
 * devices and directories. The tests set up an entry in a temporary directory, often change it
 * behind the object's back with plain system calls, and compare what status(), open() and the
 * reads then tell. Failures are checked by their full German message, path included, so these
 * tests depend on the wording of the system error texts too.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/exception.h"
#include "platform/testing/recording_sink.h"
#include "platform/testing/temporary_directory.h"
#include "platform/testing/unprivileged.h"

namespace platform {
namespace {

class RealFileSystemTest : public ::testing::Test {
 protected:
  std::string link(const std::string& name, const std::string& target) {
    const std::string path = directory_.file(name);
    // The target needn't exist, which is what lets the tests build dangling links and loops.
    EXPECT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
    return path;
  }

  std::string fifo(const std::string& name) {
    const std::string path = directory_.file(name);
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
    return path;
  }

  std::string subdirectory(const std::string& name) {
    const std::string path = directory_.file(name);
    EXPECT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
    return path;
  }

  // The message of what readAll throws, or "" when it throws nothing.
  std::string readAllError(const std::string& path) {
    // Only Exception becomes text; anything else thrown passes through and fails the test.
    try {
      testing::readAll(files_, path);
    } catch (const Exception& error) {
      return error.what();
    }
    return "";
  }

  testing::TemporaryDirectory directory_;
  RealFileSystem files_;
};

TEST_F(RealFileSystemTest, StatusForFilesButNotDirectoriesOrBrokenPaths) {
  const std::string file = directory_.write("app.log", "text");
  const std::string folder = subdirectory("folder");
  struct Case {
    std::string path;
    bool exists;
  };
  // All entries are created before the first is looked at, so loop-a may point to loop-b before
  // that exists. The name of 5,000 characters is longer than Linux file systems allow, and stat()
  // fails on it as on a missing file. The FIFO is safe to ask about because stat() doesn't open
  // it.
  const Case cases[] = {
      {file, true},
      {directory_.write("empty.log", ""), true},
      {fifo("pipe"), true},
      {link("to-file", file), true},
      {"/dev/null", true},
      {folder, false},
      {link("to-folder", folder), false},
      {directory_.file("missing.log"), false},
      {link("dangling", directory_.file("nowhere.log")), false},
      {link("loop-a", directory_.file("loop-b")), false},
      {link("loop-b", directory_.file("loop-a")), false},
      {file + "/inside", false},
      {directory_.file(std::string(5'000, 'n')), false},
      {"", false},
  };
  for (const Case& example : cases) {
    // Keeps the 5,000-character name from flooding the failure output.
    SCOPED_TRACE(example.path.substr(0, 200));
    EXPECT_EQ(files_.status(example.path).has_value(), example.exists);
  }
}

TEST_F(RealFileSystemTest, LastWriteTimeIsTheModificationTimeInLocalTime) {
  const std::string file = directory_.write("app.log", "text");
  // The first entry is the access time, the second the last-write time. They differ so that taking
  // the wrong one would show.
  const timespec times[2] = {{1'700'000'000, 0}, {1'781'690'400, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  const std::optional<FileStatus> status = files_.status(file);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->lastWrite, localDateTimeFromUnix(1'781'690'400, 123'456'789));
  EXPECT_EQ(decodeDateTime(status->lastWrite).millisecond, 123);
}

// A rewrite in place whose writer puts size and last-write time back still moves the change time.
// The kernel stamps it coarsely (a timer tick), so the rewrite is repeated until a tick has passed.
TEST_F(RealFileSystemTest, ChangeTimeMovesWhenTheLastWriteTimeIsPutBack) {
  const std::string file = directory_.write("app.log", "text");
  const timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  const std::optional<FileStatus> before = files_.status(file);
  ASSERT_TRUE(before.has_value());

  std::optional<FileStatus> after;
  // At most 200 rounds of 5 ms or more, so about a second at the least before the test gives up on
  // a change time that stands still.
  for (int tries = 0; tries < 200 && (!after || after->changeTime == before->changeTime); ++tries) {
    ::usleep(5'000);
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::pwrite(descriptor, "TEXT", 4, 0), 4);
    ::close(descriptor);
    // Has to follow the write, which itself moves the last-write time. Setting the times also
    // counts as a change of the file, so it can't hide the rewrite from the change time.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    after = files_.status(file);
  }
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->lastWrite, before->lastWrite);
  EXPECT_EQ(after->size, before->size);
  EXPECT_NE(after->changeTime, before->changeTime);
}

TEST_F(RealFileSystemTest, StatusTellsSizeAndWhichFileThePathNames) {
  const std::string file = directory_.write("app.log", "text");
  const std::optional<FileStatus> before = files_.status(file);
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(before->size, 4u);

  // The same file through a link, then another file renamed to the name.
  EXPECT_EQ(files_.status(link("to-file", file))->identity, before->identity);
  // Both files exist at once, so they can't share an inode number. Deleting the first and creating
  // it anew could give the same number again. The equal size leaves the identity as the only one
  // of the two that differs.
  const std::string other = directory_.write("other.log", "text");
  ASSERT_EQ(::rename(other.c_str(), file.c_str()), 0);
  const std::optional<FileStatus> after = files_.status(file);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->size, before->size);
  EXPECT_NE(after->identity, before->identity);

  // An open file names the file it opened; only a regular file's bytes can be read again later.
  EXPECT_EQ(files_.open(file)->identity(), after->identity);
  EXPECT_EQ(files_.open(fifo("pipe"))->identity(), std::nullopt);
  EXPECT_EQ(files_.open("/dev/null")->identity(), std::nullopt);
}

TEST_F(RealFileSystemTest, LastWriteTimeFarInTheFutureGivesADateTime) {
  // Anyone may set such a time on their own file; tmpfs and btrfs keep it as set, other file
  // systems clamp it to their own range.
  const std::string file = directory_.write("future.log", "text");
  // UTIME_OMIT leaves the access time alone.
  const timespec times[2] = {{0, UTIME_OMIT}, {std::numeric_limits<time_t>::max(), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // Asks the system directly what it stored, so that a clamped time skips the test instead of
  // failing it.
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  if (status.st_mtim.tv_sec != std::numeric_limits<time_t>::max())
    GTEST_SKIP() << "the file system here clamps last-write times";

  const std::optional<FileStatus> seen = files_.status(file);
  ASSERT_TRUE(seen.has_value());
  EXPECT_GT(seen->lastWrite, 1e14) << "about 106 trillion days from now";
}

TEST_F(RealFileSystemTest, ReadAllGivesTheBytesUnchanged) {
  const std::string text = "first\r\nsecond\nthird\r\xE4\xF6\xFC\tend\0after nul";
  EXPECT_EQ(testing::readAll(files_, directory_.write("plain.log", text)), text);
  // With size 0 the read returns before it seeks, and the sink is never called.
  EXPECT_EQ(testing::readAll(files_, directory_.write("empty.log", "")), "");
}

TEST_F(RealFileSystemTest, OpenFileBoundsItsTextAtTheFirstHoleAndGivesSamples) {
  const std::string text = "head line\nsecond line\n";
  const std::string plain = directory_.write("plain.log", text);
  const std::string sparse = directory_.write("sparse.log", text);
  {
    const int descriptor = ::open(sparse.c_str(), O_WRONLY);
    ASSERT_GE(descriptor, 0);
    // Writing 64 MiB further on leaves a hole between the text's last block and the tail.
    ASSERT_EQ(::pwrite(descriptor, "tail\n", 5, off_t{64} << 20), 5);
    ::close(descriptor);
  }

  const auto file = files_.open(plain);
  // A file without holes counts as having one at its very end, so the bound is the whole size, 22
  // bytes.
  EXPECT_EQ(file->bytesBeforeHole(), text.size());
  EXPECT_EQ(file->readAt(5, 4), "line");
  // 22 - 18 leaves 4 bytes, so the 100 asked for are cut to these.
  EXPECT_EQ(file->readAt(18, 100), "ine\n") << "never past the size";
  EXPECT_EQ(file->readAt(100, 4), "");
  testing::RecordingSink sink;
  file->read(sink);
  EXPECT_EQ(sink.bytes, text) << "samples leave reading from the start";

  const auto holey = files_.open(sparse);
  // A hole starts at a block boundary, not right after the text: with 4 KiB blocks the bound is
  // 4,096, not 22. The upper limit leaves room for larger blocks.
  EXPECT_GE(holey->bytesBeforeHole(), text.size());
  EXPECT_LT(holey->bytesBeforeHole(), std::uint64_t{1} << 20) << "the text ends at the first hole";
  // The limit ends the read early instead of collecting 64 MiB. The chunk that reaches it may hold
  // NUL bytes after the text, so only the start is compared.
  testing::RecordingSink holeySink(text.size());
  holey->read(holeySink);
  EXPECT_EQ(holeySink.bytes.substr(0, text.size()), text);
}

// A duplicate reads the file it was made of, whatever happens to its name, and goes on after the
// file it came from is closed; it reads the bytes as they are now, within the size at the open.
TEST_F(RealFileSystemTest, ADuplicateReadsTheFileItselfWhereverItsNameWent) {
  const std::string path = directory_.write("app.log", "first line\n");
  // Lives outside the block, so it outlasts the file it is made from, whose descriptor closes at
  // the block's end.
  std::unique_ptr<OpenFile> duplicate;
  {
    const auto file = files_.open(path);
    duplicate = file->duplicate();
    EXPECT_EQ(duplicate->size(), file->size());
    EXPECT_EQ(duplicate->identity(), file->identity());
    testing::RecordingSink sink;
    file->read(sink);
    EXPECT_EQ(sink.bytes, "first line\n");
  }
  // Overwrites five bytes in place, without truncating, so the inode and the size stay the same.
  const auto rewrite = [&](const char* bytes) {
    const int descriptor = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::pwrite(descriptor, bytes, 5, 0), 5);
    ::close(descriptor);
  };
  rewrite("FIRST");
  EXPECT_EQ(duplicate->readAt(0, 100), "FIRST line\n") << "the file as it is now";
  directory_.write("app.log.neu", "another file\n");
  // The name now leads to another inode. The first file has no name left and exists only through
  // the duplicate's descriptor.
  ASSERT_EQ(::rename(directory_.file("app.log.neu").c_str(), path.c_str()), 0);
  EXPECT_EQ(duplicate->readAt(0, 100), "FIRST line\n") << "another file under the name";
  ASSERT_EQ(::unlink(path.c_str()), 0);
  EXPECT_EQ(duplicate->readAt(6, 4), "line") << "deleted";
  // A FIFO opens without an identity, so duplicate() falls back to the base class, which throws.
  EXPECT_THROW(files_.open(fifo("pipe"))->duplicate(), std::logic_error)
      << "a file without an identity is never read again";
}

TEST_F(RealFileSystemTest, ReadAllNeverBlocksOnFifosOrDevices) {
  // The FIFO has no writer, so an ordinary open() would wait for one, and /dev/zero would never
  // end. O_NONBLOCK settles the first, the size of 0 the second: no byte is asked for.
  EXPECT_EQ(testing::readAll(files_, fifo("pipe")), "");
  EXPECT_EQ(testing::readAll(files_, "/dev/null"), "");
  EXPECT_EQ(testing::readAll(files_, "/dev/zero"), "");
}

TEST_F(RealFileSystemTest, ReadAllNamesTheAbsolutePathOfAMissingFile) {
  subdirectory("logs");
  const testing::CurrentDirectory insideTheDirectory(directory_.path());
  // The message names the path with "logs/.." folded away and the working directory put in front;
  // the next check shows the same folding for a path that is already absolute.
  EXPECT_EQ(readAllError("logs/../missing.log"),
            "Datei " + directory_.path() +
                "/missing.log kann nicht geöffnet werden. "
                "Die Datei oder das Verzeichnis existiert nicht");
  EXPECT_EQ(readAllError(directory_.path() + "/./logs/../gone.log"),
            "Datei " + directory_.path() +
                "/gone.log kann nicht geöffnet werden. "
                "Die Datei oder das Verzeichnis existiert nicht");
  // Opening never creates the file.
  EXPECT_FALSE(files_.status("missing.log").has_value());
}

TEST_F(RealFileSystemTest, ReadAllRefusesADirectory) {
  const std::string folder = subdirectory("folder");
  // The system would open a directory for reading, so this error comes from the check of the file
  // type after open().
  EXPECT_EQ(readAllError(folder),
            "Datei " + folder + " kann nicht geöffnet werden. Der Pfad bezeichnet ein Verzeichnis");
}

TEST_F(RealFileSystemTest, ReadAllReportsDeniedAccess) {
  const std::string file = directory_.write("secret.log", "text");
  // Lets other users pass through the directory, so that the refusal comes from the file's own
  // mode.
  ASSERT_EQ(::chmod(directory_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  // Root may read a file even with mode 0, so the attempt has to run without privileges.
  EXPECT_EQ(testing::runUnprivileged([&] { return readAllError(file); }),
            "Datei " + file + " kann nicht geöffnet werden. Der Zugriff wurde verweigert");
}

}  // namespace
}  // namespace platform
