#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/zeilwacht_fixture.h"

// A log big enough for its bytes to stay in the file, read from it when they are shown. The
// program keeps the file it read open: a log deleted, moved away or whose file system is unmounted
// lazily stays readable (scrolled, selected, copied) while it is missing, and the file is let go
// once another file is read at the path, or when the window closes; only then is a deleted log's
// space freed, or its file system free to be unmounted. Bytes changed under the view are never
// shown as the old ones: the view finds out and the file is read again at once.

namespace e2e {
namespace {

const std::string Dots(60, '.');

// Big enough that the program leaves its bytes in the file.
std::string bigLog() {
  std::string log;
  for (int line = 0; log.size() < (std::size_t{20} << 20); ++line)
    log += "Zeile " + std::to_string(line) + " " + Dots + "\n";
  return log;
}

class BigLogTest : public ZeilwachtTest {
 protected:
  // Where each descriptor the program holds leads.
  std::vector<std::string> openFiles() const {
    std::vector<std::string> targets;
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(program_->pid()) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
      std::error_code gone;
      const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), gone);
      if (!gone)
        targets.push_back(target.string());
    }
    return targets;
  }

  // How many of the program's descriptors lead to `path`, or to it deleted.
  int descriptorsOf(const std::string& path) const {
    int count = 0;
    for (const std::string& target : openFiles())
      count += target == path || target == path + " (deleted)";
    return count;
  }

  // Pages to the top and back, so that lines are read from the file, and waits until the program
  // has done with the keys.
  void pageThrough() const {
    runOnWindow({"xdotool", "windowactivate", "--sync", "WINDOW"});
    x_.run({"xdotool", "key", "--clearmodifiers", "ctrl+Home", "Next", "ctrl+End"});
    waitUntilQuiet();
  }

  // The line at the top of the view, selected with the mouse: what PRIMARY offers.
  std::string topLine() const {
    runOnWindow({"xdotool", "mousemove", "--window", "WINDOW", "3", "10", "mousedown", "1"});
    runOnWindow({"xdotool", "mousemove", "--window", "WINDOW", "700", "10", "mouseup", "1"});
    return x_.run({"xclip", "-o", "-selection", "primary"}).output;
  }

  // With the log missing (as `missingCaption` says), its last content is still there: scrolled to
  // its first line, that line selected and copied, all of it copied (every block, also those no
  // paint has kept), and its last line at the top again.
  void expectTheLastContentReadable(const std::string& missingCaption) const {
    EXPECT_EQ(waitForCaption(std::regex_replace(missingCaption, std::regex("[.]"), "\\$&")),
              missingCaption);
    runOnWindow({"xdotool", "mousemove", "--window", "WINDOW", "400", "200", "click", "1"});
    x_.run({"xdotool", "key", "--clearmodifiers", "ctrl+a", "ctrl+c"});
    waitUntilQuiet();  // all of it copied, 20 MB
    const std::string all =
        x_.run({"xclip", "-o", "-selection", "clipboard"}, std::chrono::seconds(30)).output;
    EXPECT_TRUE(all == bigLog()) << "copied " << all.size() << " bytes";
    runOnWindow({"xdotool", "windowactivate", "--sync", "WINDOW"});
    x_.run({"xdotool", "key", "--clearmodifiers", "ctrl+Home"});
    EXPECT_EQ(topLine(), "Zeile 0 " + Dots) << "scrolled to the first line";
    x_.run({"xdotool", "key", "--clearmodifiers", "ctrl+c"});
    EXPECT_EQ(x_.run({"xclip", "-o", "-selection", "clipboard"}).output, "Zeile 0 " + Dots)
        << "copied";
    x_.run({"xdotool", "key", "--clearmodifiers", "ctrl+End"});
    EXPECT_EQ(topLine().substr(0, 6), "Zeile ") << "scrolled to the end";
    EXPECT_EQ(caption(), missingCaption) << "still missing";
  }

  // Until the program has used no CPU for 300 ms (at most 10 s).
  void waitUntilQuiet() const {
    const auto cpuTicks = [this] {
      std::ifstream stat("/proc/" + std::to_string(program_->pid()) + "/stat");
      std::string field;
      long long ticks = 0;
      for (int index = 1; index <= 15 && stat >> field; ++index)
        if (index == 14 || index == 15)
          ticks += std::stoll(field);
      return ticks;
    };
    long long last = cpuTicks();
    int quiet = 0;
    waitUntil([&] {
      ::usleep(50'000);
      const long long now = cpuTicks();
      quiet = now == last ? quiet + 1 : 0;
      last = now;
      return quiet >= 6;
    });
  }
};

TEST_F(BigLogTest, TheFollowedLogIsHeldOnceAndARotatedOneLetGoOnceTheNewOneIsRead) {
  writeFile("app.log", bigLog());
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);
  pageThrough();
  EXPECT_EQ(descriptorsOf(pathOf("app.log")), 1) << "the file read, between ticks";

  // Rotated: renamed, a new log in its place, the old one deleted.
  std::filesystem::rename(pathOf("app.log"), pathOf("app.log.1"));
  writeFile("app.log", bigLog() + "neu\n");
  std::filesystem::remove(pathOf("app.log.1"));
  std::string top;
  EXPECT_TRUE(waitUntil([&] { return (top = topLine()) == "neu"; })) << "top line: " << top;
  pageThrough();
  EXPECT_EQ(descriptorsOf(pathOf("app.log.1")), 0) << "the rotated log let go";
  EXPECT_EQ(descriptorsOf(pathOf("app.log")), 1) << "the new one held";
}

TEST_F(BigLogTest, ADeletedLogStaysReadableAndIsKeptWhileTheWindowIsOpen) {
  writeFile("app.log", bigLog());
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);
  pageThrough();
  std::filesystem::remove(pathOf("app.log"));
  expectTheLastContentReadable("Zeilwacht V1.5 -> app.log !diese Datei gibt es nicht!");
  EXPECT_EQ(descriptorsOf(pathOf("app.log")), 1) << "kept while the window is open";
}

TEST_F(BigLogTest, AMovedLogStaysReadableAndAnotherAtThePathIsReadOnceItComes) {
  writeFile("app.log", bigLog());
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);
  pageThrough();
  std::filesystem::rename(pathOf("app.log"), pathOf("app.log.alt"));
  expectTheLastContentReadable("Zeilwacht V1.5 -> app.log !diese Datei gibt es nicht!");

  writeFile("app.log", "neu\n");
  EXPECT_EQ(waitForClipboard("neu\n"), "neu\n");
  pageThrough();
  EXPECT_EQ(descriptorsOf(pathOf("app.log.alt")), 0) << "the moved log let go";
}

// A tmpfs mounted at "stick" in the session's directory, unmounted (lazily) when the test ends,
// whatever happens; skips the test where mounting isn't allowed.
class MountedBigLogTest : public BigLogTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(stick_);
    const CommandResult mounted =
        runCommand({"mount", "-t", "tmpfs", "-o", "size=64m", "zeilwacht-test", stick_}, {});
    if (mounted.exitCode != 0)
      GTEST_SKIP() << "mounting isn't allowed here: " << mounted.output;
    mounted_ = true;
    writeFile("stick/app.log", bigLog());
    ASSERT_NO_FATAL_FAILURE(startProgram({"stick/app.log"}));
    waitForCaption(std::string("Zeilwacht V1\\.5 -> stick/app\\.log") + ReadCaptionTime);
    pageThrough();
  }

  void TearDown() override {
    if (mounted_)
      runCommand({"umount", "-l", stick_}, {});
    BigLogTest::TearDown();
  }

  const std::string stick_ = pathOf("stick");
  bool mounted_ = false;
};

TEST_F(MountedBigLogTest, ALogWhoseFileSystemIsUnmountedLazilyStaysReadable) {
  const CommandResult unmounted = runCommand({"umount", "-l", stick_}, {});
  EXPECT_EQ(unmounted.exitCode, 0) << unmounted.output;
  expectTheLastContentReadable("Zeilwacht V1.5 -> stick/app.log !diese Datei gibt es nicht!");
}

TEST_F(MountedBigLogTest, TheFileSystemOfAFollowedLogCanBeUnmountedOnceTheWindowCloses) {
  EXPECT_NE(runCommand({"umount", stick_}, {}).exitCode, 0) << "in use while it is followed";
  runOnWindow({"wmctrl", "-i", "-c", "WINDOW"});
  EXPECT_EQ(program_->waitForExit(std::chrono::seconds(10)), 0);
  const CommandResult unmounted = runCommand({"umount", stick_}, {});
  EXPECT_EQ(unmounted.exitCode, 0) << unmounted.output;
}

// Rewritten in place with its size and last-write time kept: nothing tells the watcher, but the
// view that pages to the changed lines does.
TEST_F(BigLogTest, LinesRewrittenInPlaceAreShownOnceTheViewComesToThem) {
  writeFile("app.log", bigLog());
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);
  const auto written = std::filesystem::last_write_time(pathOf("app.log"));
  {
    std::fstream log(pathOf("app.log"), std::ios::in | std::ios::out | std::ios::binary);
    log.write("X", 1);
  }
  std::filesystem::last_write_time(pathOf("app.log"), written);

  const std::string expected = "Xeile 0 " + std::string(60, '.');
  std::string offered;
  EXPECT_TRUE(waitUntil([&] {
    runOnWindow({"xdotool", "windowactivate", "--sync", "WINDOW"});
    x_.run({"xdotool", "key", "--clearmodifiers", "ctrl+Home"});
    runOnWindow({"xdotool", "mousemove", "--window", "WINDOW", "3", "10", "mousedown", "1"});
    runOnWindow({"xdotool", "mousemove", "--window", "WINDOW", "700", "10", "mouseup", "1"});
    return (offered = x_.run({"xclip", "-o", "-selection", "primary"}).output) == expected;
  })) << "offered: "
      << offered;
}

// An append to a log left in its file is read from where the log grew, and shown at the top.
TEST_F(BigLogTest, AnAppendIsShownAtTheTop) {
  writeFile("app.log", bigLog());
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);
  std::ofstream(pathOf("app.log"), std::ios::binary | std::ios::app) << "angeh\xc3\xa4ngt\n";

  const std::string expected = "angeh\xc3\xa4ngt";
  std::string offered;
  EXPECT_TRUE(waitUntil([&] {
    runOnWindow({"xdotool", "mousemove", "--window", "WINDOW", "3", "10", "mousedown", "1"});
    runOnWindow({"xdotool", "mousemove", "--window", "WINDOW", "700", "10", "mouseup", "1"});
    return (offered = x_.run({"xclip", "-o", "-selection", "primary"}).output) == expected;
  })) << "offered: "
      << offered;
}

}  // namespace
}  // namespace e2e
