// The driver ./bench.sh takes its figures with, on the real program: it must find the window the
// tests find, see the caption the tests see, and tell when the program is idle and answering.

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/zeilwacht_fixture.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

class DriveTest : public ZeilwachtTest {
 protected:
  CommandResult drive(std::vector<std::string> words) const {
    words.insert(words.begin(), ZEILWACHT_DRIVE);
    return x_.run(words, 30s);
  }
  std::string pid() const { return std::to_string(program_->pid()); }
  /// The program on 200 lines, its window shown with the file and active.
  void startOnTwoHundredLines() {
    std::string content;
    for (int i = 1; i <= 200; ++i) {
      content += "12:00:00 INFO Zeile " + std::to_string(i) + "\n";
    }
    writeFile("app.log", content);
    ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}));
    waitForCaption(std::string("Zeilwacht V1\\.5 -> app\\.log") + ReadCaptionTime);
    ASSERT_EQ(drive({"activate", window_}).exitCode, 0);
  }
};

long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST_F(DriveTest, FindsTheWindowSeesTheCaptionAndTellsWhenTheProgramIsIdle) {
  writeFile("app.log", "12:00:00 INFO erste Zeile\n12:00:01 INFO zweite Zeile\n");
  const long long before = nowNs();
  ASSERT_NO_FATAL_FAILURE(startProgram({pathOf("app.log")}));

  const CommandResult shown = drive({"caption-shows", pid(), pathOf("app.log"), "20"});
  ASSERT_EQ(shown.exitCode, 0) << shown.output;
  const long long shownAt = std::atoll(shown.output.c_str());
  EXPECT_GT(shownAt, before);
  EXPECT_LE(shownAt, nowNs());
  EXPECT_EQ(drive({"caption-shows", pid(), pathOf("other.log"), "0.2"}).exitCode, 1);

  EXPECT_EQ(drive({"window", pid(), "5", " -> "}).output, window_ + "\n");
  EXPECT_EQ(drive({"window", pid(), "0.2", "no such caption"}).exitCode, 1);
  const Geometry size = geometry();
  EXPECT_EQ(drive({"size", window_}).output, "WIDTH=" + std::to_string(size.width) +
                                                 "\nHEIGHT=" + std::to_string(size.height) + "\n");

  const CommandResult idle = drive({"idle", pid(), std::to_string(shownAt), "20"});
  ASSERT_EQ(idle.exitCode, 0);
  EXPECT_GE(std::atoll(idle.output.c_str()), shownAt);
  EXPECT_GT(std::atoll(drive({"threads-cpu", pid()}).output.c_str()), 0);
  EXPECT_GT(std::atoll(drive({"peak-memory", pid()}).output.c_str()), 1000);

  // "LONGEST SENT UNANSWERED": an idle window answers every ping at once.
  const std::string pinged = drive({"ping", window_, "0.5", "50"}).output;
  long long longest = -1, sent = 0, unanswered = -1;
  ASSERT_EQ(std::sscanf(pinged.c_str(), "%lld %lld %lld", &longest, &sent, &unanswered), 3)
      << pinged;
  EXPECT_GE(sent, 9);
  EXPECT_EQ(unanswered, 0);
  EXPECT_LT(longest, 500);
}

TEST_F(DriveTest, AKeyReachesTheWindowAndChangesWhatItShows) {
  ASSERT_NO_FATAL_FAILURE(startOnTwoHundredLines());

  const std::string atTheEnd = drive({"screenshot", window_}).output;
  ASSERT_EQ(drive({"key", "ctrl+Home"}).exitCode, 0);
  std::string atTheTop;
  EXPECT_TRUE(waitUntil([&] {
    return (atTheTop = drive({"screenshot", window_}).output) != atTheEnd;
  }));
  EXPECT_EQ(drive({"screenshot", window_}).output, atTheTop);
}

TEST_F(DriveTest, TellsWhenAKeyIsPaintedWhereItShows) {
  ASSERT_NO_FATAL_FAILURE(startOnTwoHundredLines());
  ASSERT_EQ(drive({"key", "ctrl+f"}).exitCode, 0);

  // "Z" in the field: the text area marks every "Zeile" on screen, and the newest is selected.
  const CommandResult marked = drive({"key-paints", window_, "0", "0", "770", "460", "1", "Z"});
  ASSERT_EQ(marked.exitCode, 0) << marked.output;
  double shownMs = -1;
  int paints = 0;
  ASSERT_EQ(std::sscanf(marked.output.c_str(), "%lf %d", &shownMs, &paints), 2) << marked.output;
  EXPECT_GT(shownMs, 0);
  EXPECT_LT(shownMs, 1000);
  EXPECT_GE(paints, 1);
  EXPECT_NE(marked.output.find(" end\n"), std::string::npos) << marked.output;

  // The label in the strip is the same whatever is typed: nothing painted there shows otherwise.
  const CommandResult label = drive({"key-paints", window_, "659", "487", "113", "16", "0.5", "e"});
  ASSERT_EQ(label.exitCode, 0) << label.output;
  EXPECT_EQ(label.output.substr(0, 2), "- ") << label.output;
  EXPECT_EQ(drive({"key-paints", window_, "0", "0", "770", "460", "0.1", "ctrl+a"}).exitCode, 2);
}

}  // namespace
}  // namespace e2e
