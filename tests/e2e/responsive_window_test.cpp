#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/harness/window_ping.h"
#include "tests/e2e/zeilwacht_fixture.h"

// A big log is read on a thread of its own while the window's event loop goes on: the window
// answers the window manager's ping while the read runs.

namespace e2e {
namespace {

using namespace std::chrono_literals;

class ResponsiveWindowTest : public ZeilwachtTest {
 protected:
  // Whether one of the program's threads has the name the reader thread takes.
  bool readerRuns() const {
    const std::string tasks = "/proc/" + std::to_string(program_->pid()) + "/task";
    DIR* directory = ::opendir(tasks.c_str());
    if (directory == nullptr)
      return false;
    bool found = false;
    while (const dirent* entry = ::readdir(directory)) {
      std::ifstream comm(tasks + "/" + entry->d_name + "/comm");
      std::string name;
      if (std::getline(comm, name) && name == "zeilwacht-read")
        found = true;
    }
    ::closedir(directory);
    return found;
  }
};

TEST_F(ResponsiveWindowTest, TheWindowAnswersWhileABigLogIsRead) {
  // Two files of the same lines, so that each put in place is another file, read whole.
  std::string lines;
  for (int line = 0; lines.size() < (std::size_t{1} << 20); ++line)
    lines += "Zeile " + std::to_string(line) + " " + std::string(60, '.') + "\n";
  for (const char* name : {"a.log", "b.log"}) {
    std::ofstream file(pathOf(name), std::ios::binary);
    for (int piece = 0; piece < 300; ++piece)
      file << lines;
  }
  writeFile("app.log", "erste Zeile\n");
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}));
  waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);
  WindowPing ping(*x_.environment().at("DISPLAY"));
  ASSERT_TRUE(ping.answers(window_, 10s)) << "the window answers no ping at all";

  // Each try puts the other file in place and pings once the reader thread is seen: an answer
  // that comes while the thread still runs came during the read.
  bool answeredDuringTheRead = false;
  for (int attempt = 0; attempt < 6 && !answeredDuringTheRead; ++attempt) {
    const std::string from = pathOf(attempt % 2 == 0 ? "a.log" : "b.log");
    ASSERT_EQ(::link(from.c_str(), pathOf("next.log").c_str()), 0);
    std::filesystem::rename(pathOf("next.log"), pathOf("app.log"));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!readerRuns() && std::chrono::steady_clock::now() < deadline)
      ::usleep(1000);
    answeredDuringTheRead = ping.answers(window_, 5s) && readerRuns();
    while (readerRuns() && std::chrono::steady_clock::now() < deadline + 30s)
      ::usleep(10'000);
  }
  EXPECT_TRUE(answeredDuringTheRead);
  // And the read ends as any does: its time in the caption, its last line shown.
  EXPECT_TRUE(std::regex_match(
      waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime),
      std::regex(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime)));
}

}  // namespace
}  // namespace e2e
