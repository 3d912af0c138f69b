// The watcher on real files of every kind a user may hand it: nothing may hang, die, grow without
// bound or write to the watched file, and what is shown is always one whole read of the path.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/file_watcher.h"
#include "core/testing/fake_clock.h"
#include "core/testing/recording_window.h"
#include "platform/file_system.h"
#include "platform/testing/temporary_directory.h"
#include "platform/testing/unprivileged.h"

namespace core {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Same bytes as MissingFileNote in core/file_watcher.cpp, which sits in an unnamed namespace there
// and can't be reached from here; change both together.
constexpr const char* MissingNote = " !diese Datei gibt es nicht!";

// Real files meet a fake clock and a recorded window. The watcher keeps references to window,
// files and clock, so it is declared after them and destroyed first.
class FileWatcherRealFilesTest : public ::testing::Test {
 protected:
  platform::testing::TemporaryDirectory directory;
  platform::RealFileSystem files;
  testing::RecordingWindow window;
  testing::FakeClock clock{platform::encodeDateTime({2026, 12, 14, 10, 0, 0, 0})};
  FileWatcher watcher{window, files, clock, platform::TimeFormat{}};

  /// Sets the file's last-write time, so tests decide when it "changed".
  static void setLastWrite(const std::string& path, std::time_t seconds, long nanoseconds = 0) {
    // The first entry is the access time, the second the last-write time. Setting them also moves
    // the file's change time, which the watcher compares too.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }

  static void append(const std::string& path, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file, so the bytes are there before the next stamp or tick.
    std::ofstream(path, std::ios::app | std::ios::binary) << bytes;
  }

  /// Ticks once, 200 ms after the previous tick.
  void tick() {
    // Far below the 30 s of the forced re-read, so a reload seen after this step comes from a
    // change of the file.
    clock.advanceMilliseconds(200);
    watcher.tick();
  }

  bool showsMissing() const { return window.caption.ends_with(MissingNote); }
  bool showsRead() const {
    // The missing-file caption starts the same way, with title and path, so it has to be ruled out
    // by its ending.
    return window.caption.starts_with("Zeilwacht V1.5 -> ") && !showsMissing();
  }
};

TEST_F(FileWatcherRealFilesTest, SpecialFilesNeitherBlockNorGrowWithoutBound) {
  const std::string fifo = directory.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string socketPath = directory.file("socket");
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  // Binding alone creates the socket's name in the directory; no connection is needed for the path
  // to be there.
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  for (const std::string& path : {fifo, socketPath, std::string("/dev/zero"),
                                  std::string("/dev/urandom"), std::string("/proc/self/maps")}) {
    SCOPED_TRACE(path);
    FileWatcher fresh{window, files, clock, platform::TimeFormat{}};
    fresh.start(path);
    // Real time, since the fake clock stands still while a read blocks. start() has already opened
    // the path by now, so the limit covers the tick.
    const auto started = std::chrono::steady_clock::now();
    fresh.tick();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(showsRead()) << window.caption;
    // 1 MiB. The two /dev files have no end, so a read that waited for one would pass this bound.
    EXPECT_LT(window.text.size(), 1u << 20);
    EXPECT_TRUE(window.timerEnabled);
  }
  ::close(listening);
}

TEST_F(FileWatcherRealFilesTest, AFifoReplacedByARegularFileIsRead) {
  const std::string path = directory.file("app.log");
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  watcher.start(path);
  tick();
  EXPECT_EQ(window.text, "");

  // The name must be free first: opening a fifo for writing would reach the fifo and wait for a
  // reader instead of creating a regular file.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  directory.write("app.log", "real content\n");
  setLastWrite(path, 1'700'000'000);
  tick();
  EXPECT_EQ(window.text, "real content\r\n");
}

TEST_F(FileWatcherRealFilesTest, PathsThatNameNoFileShowTheMissingCaption) {
  const std::string plain = directory.write("plain", "x");
  const std::string loop = directory.file("loop");
  ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
  const std::string dangling = directory.file("dangling");
  ASSERT_EQ(::symlink(directory.file("nowhere").c_str(), dangling.c_str()), 0);

  // A directory, a link to itself, a link to nothing, a path below a plain file, and a name of 300
  // characters, beyond the usual limit of 255.
  for (const std::string& path : {directory.path(), loop, dangling, plain + "/below",
                                  directory.file(std::string(300, 'n'))}) {
    SCOPED_TRACE(path);
    FileWatcher fresh{window, files, clock, platform::TimeFormat{}};
    window.text = "kept";
    fresh.start(path);
    // start() empties the text area, so the marker is set again; the check below then tells
    // whether the tick touched the text.
    window.text = "kept";
    fresh.tick();
    EXPECT_EQ(window.caption, "Zeilwacht V1.5 -> " + path + MissingNote);
    EXPECT_EQ(window.text, "kept");
  }
}

TEST_F(FileWatcherRealFilesTest, DeniedAccessShowsTheGermanOsText) {
  const std::string path = directory.write("secret.log", "geheim\n");
  // Others must be able to search the directory. Otherwise looking up the file would fail already
  // and give the missing caption instead of the open error.
  ASSERT_EQ(::chmod(directory.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // Root may open a file whatever its mode bits. start() swallows the failed open of its
  // read-ahead; the tick meets it again and turns it into the error line.
  const std::string shown = platform::testing::runUnprivileged([&] {
    watcher.start(path);
    watcher.tick();
    return window.text;
  });
  EXPECT_EQ(shown, "Fehler -> Datei " + path +
                       " kann nicht geöffnet werden. Der Zugriff wurde verweigert");
}

TEST_F(FileWatcherRealFilesTest, RotationTruncationAndReturnAlwaysShowWholeReads) {
  const std::string path = directory.write("app.log", "1 first\n2 second\n");
  setLastWrite(path, 1'700'000'000);
  watcher.start(path);
  tick();
  ASSERT_EQ(window.text, "1 first\r\n2 second\r\n");

  // Rotation: rename away, a new file takes the name.
  std::filesystem::rename(path, directory.file("app.log.1"));
  tick();
  EXPECT_TRUE(showsMissing());
  EXPECT_EQ(window.text, "1 first\r\n2 second\r\n");
  // The renamed file still exists, so this one can't share its identity and is read whole.
  directory.write("app.log", "3 third\n");
  setLastWrite(path, 1'700'000'010);
  tick();
  EXPECT_EQ(window.text, "3 third\r\n");

  // Copy and truncate, then truncation to nothing.
  append(path, "4 fourth\n");
  setLastWrite(path, 1'700'000'020);
  tick();
  EXPECT_EQ(window.text, "3 third\r\n4 fourth\r\n");
  // From 17 bytes to 0 under the same identity: a smaller size alone makes the watcher read the
  // file whole.
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  setLastWrite(path, 1'700'000'030);
  tick();
  EXPECT_EQ(window.text, "");

  // Replaced by another file of the very same last-write time and size: shown at once.
  directory.write("app.log", "5 five\n");
  setLastWrite(path, 1'700'000'040);
  tick();
  // Both contents are 7 bytes long and get the same time, so neither size nor last-write time
  // tells them apart. Renaming keeps the file's own identity, which does.
  directory.write("other", "6 six!\n");
  setLastWrite(directory.file("other"), 1'700'000'040);
  std::filesystem::rename(directory.file("other"), path);
  tick();
  EXPECT_EQ(window.text, "6 six!\r\n");
}

// Kernels stamp last-write times at a timer tick, FAT at two seconds: an append can keep the time
// the last read saw. It must be shown at the next tick all the same, not 30 s later.
TEST_F(FileWatcherRealFilesTest, AnAppendThatKeepsTheLastWriteTimeIsShownAtTheNextTick) {
  const std::string path = directory.write("app.log", "1 first\n");
  setLastWrite(path, 1'700'000'000, 4'000'000);
  watcher.start(path);
  tick();
  ASSERT_EQ(window.text, "1 first\r\n");

  append(path, "2 second\n");
  // Takes back the time the append set. The size still goes from 8 to 17 bytes, and that
  // difference triggers the reload.
  setLastWrite(path, 1'700'000'000, 4'000'000);
  tick();
  EXPECT_EQ(window.text, "1 first\r\n2 second\r\n");
}

TEST_F(FileWatcherRealFilesTest, LastWriteTimesBefore1970OrInTheFutureAreFollowed) {
  const std::string path = directory.write("app.log", "old\n");
  watcher.start(path);
  // The start of 1969, the start of 2100, then 1970 itself. The watcher tests stamps for being
  // different, not newer, so stepping back counts as a change.
  for (std::time_t seconds :
       {std::time_t{-86'400 * 365}, std::time_t{4'102'444'800}, std::time_t{0}}) {
    SCOPED_TRACE(seconds);
    // Each round needs new text, or a reload would show the same as before and the comparison
    // below couldn't notice it.
    append(path, "more\n");
    setLastWrite(path, seconds);
    const std::string before = window.text;
    tick();
    EXPECT_NE(window.text, before);
    EXPECT_TRUE(showsRead());
  }
}

TEST_F(FileWatcherRealFilesTest, AHugeSparseFileIsShownUpToItsFirstNul) {
  const std::string path = directory.write("huge.log", "head line\n");
  // 20 GiB, computed in 64 bits because an int would overflow. The added range is a hole that
  // reads as NUL bytes, the first right after the 10 bytes of text.
  ASSERT_EQ(::truncate(path.c_str(), std::int64_t{20} << 30), 0);
  watcher.start(path);
  tick();
  EXPECT_EQ(window.text, "head line\r\n");
}

TEST_F(FileWatcherRealFilesTest, OddContentIsShownLineForLine) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t lines;
  };
  const Case cases[] = {
      {"InvalidUtf8AndControls", "\xff\xfe bad\x01\x1b[31m\tx\n", 1},
      {"OneVeryLongLine", std::string(150'000, 'w') + "\n", 1},
      {"OnlyLineBreaks", std::string(1000, '\n'), 1000},
      {"AMillionEmptyLines", std::string(1'000'000, '\n'), 1'000'000},
  };
  const std::string path = directory.file("odd.log");
  watcher.start(path);
  std::time_t seconds = 1'700'000'000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    directory.write("odd.log", c.bytes);
    setLastWrite(path, ++seconds);
    tick();
    EXPECT_EQ(window.lineCount(), static_cast<int>(c.lines));
    // Each "\n" is shown as "\r\n", one byte more per line: 150,001 bytes in one line give
    // 150,002. Odd bytes must therefore come through without being dropped or widened.
    EXPECT_EQ(window.text.size(), c.bytes.size() + c.lines);
  }
}

TEST_F(FileWatcherRealFilesTest, TheWatchedFileIsNeverWritten) {
  const std::string path = directory.write("app.log", "unchanged\r\nbytes\n");
  setLastWrite(path, 1'700'000'000, 123'456'789);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  watcher.start(path);
  for (int i = 0; i < 5; ++i) {
    // Past the 30 s limit, so the unchanged file is really read in each round: first as new, then
    // four times as a forced re-read.
    clock.advanceMilliseconds(31'000);
    watcher.tick();
  }

  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  // A writer can put the last-write time back but not the change time, so this also catches a
  // write that hid its traces.
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "unchanged\r\nbytes\n");
  EXPECT_EQ(window.text, "unchanged\r\nbytes\r\n");
}

}  // namespace
}  // namespace core
