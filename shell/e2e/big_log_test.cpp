#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/e2e/zeilwacht_fixture.h"

// A log big enough for its bytes to stay in the file, read from it when they are shown. It is never
// held open between ticks: a rotated and deleted log gives back its disk space, and the file
// system it lives on can be unmounted while it is followed. Bytes changed under the view are never
// shown as the old ones: the view finds out and the file is read again at once.

namespace e2e {
namespace {

// Big enough that the program leaves its bytes in the file.
std::string bigLog() {
  std::string log;
  for (int line = 0; log.size() < (std::size_t{20} << 20); ++line)
    log += "Zeile " + std::to_string(line) + " " + std::string(60, '.') + "\n";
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

  // Whether any descriptor leads to a file whose name holds `part`, looked at a few times.
  bool holdsOpen(const std::string& part) const {
    for (int look = 0; look < 10; ++look) {
      for (const std::string& target : openFiles())
        if (target.find(part) != std::string::npos)
          return true;
      ::usleep(50'000);
    }
    return false;
  }

  // Pages to the top and back, so that lines are read from the file, and waits until the program
  // has done with the keys: while it paints it may hold the file open for a moment.
  void pageThrough() const {
    runOnWindow({"xdotool", "windowactivate", "--sync", "WINDOW"});
    x_.run({"xdotool", "key", "--clearmodifiers", "ctrl+Home", "Next", "ctrl+End"});
    waitUntilQuiet();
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

TEST_F(BigLogTest, NeitherTheFollowedLogNorARotatedOneIsHeldOpen) {
  writeFile("app.log", bigLog());
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);
  pageThrough();
  EXPECT_FALSE(holdsOpen("app.log")) << "between ticks";

  // Rotated: renamed, a new log in its place, the old one deleted.
  std::filesystem::rename(pathOf("app.log"), pathOf("app.log.1"));
  writeFile("app.log", "neu\n");
  std::filesystem::remove(pathOf("app.log.1"));
  EXPECT_EQ(waitForClipboard("neu\n"), "neu\n");
  EXPECT_FALSE(holdsOpen("(deleted)"));
  EXPECT_FALSE(holdsOpen("app.log"));
}

TEST_F(BigLogTest, TheFileSystemOfAFollowedLogCanBeUnmounted) {
  const std::string stick = pathOf("stick");
  std::filesystem::create_directory(stick);
  const CommandResult mounted =
      runCommand({"mount", "-t", "tmpfs", "-o", "size=64m", "zeilwacht-test", stick}, {});
  if (mounted.exitCode != 0)
    GTEST_SKIP() << "mounting isn't allowed here: " << mounted.output;
  // Whatever happens below, the session's directory must be free to go.
  struct Unmount {
    std::string stick;
    ~Unmount() { runCommand({"umount", "-l", stick}, {}); }
  } unmountAnyway{stick};

  writeFile("stick/app.log", bigLog());
  ASSERT_NO_FATAL_FAILURE(startProgram({"stick/app.log"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> stick/app\\.log") + ReadCaptionTime);
  pageThrough();

  const CommandResult unmounted = runCommand({"umount", stick}, {});
  EXPECT_EQ(unmounted.exitCode, 0) << unmounted.output;
  EXPECT_EQ(waitForCaption("Zeilwacht V1\\.5 -> stick/app\\.log !diese Datei gibt es nicht!"),
            "Zeilwacht V1.5 -> stick/app.log !diese Datei gibt es nicht!");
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
