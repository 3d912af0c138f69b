// The real program under a limit on its address space (prlimit), the way memory runs out on a
// machine that has little: whatever the limit, it never crashes and never opens a box, the text or
// the error line shows, polling goes on, and once the limit is raised an append is shown.
//
// In CI a few coarse limits are tried. ZEILWACHT_MEMORY_SWEEP=STEP (in MB) sweeps every STEP from
// 300 MB to 4 GB instead, and prints what each limit showed.

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/zeilwacht_fixture.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const std::string OutOfMemoryLine = "Fehler -> Zu wenig Arbeitsspeicher";
constexpr const char* ErrorLinePrefix = "Fehler -> ";

/// About `bytes` of log lines of Latin, German, Arabic and Chinese words, the same on every run:
/// lines counted from their bytes and lines that must be shaped, in fonts of their own.
std::string mixedLog(std::size_t bytes) {
  static const std::vector<std::string> latin = {"Verbindung",
                                                 "Fehler",
                                                 "Zeit\xc3\xbc"
                                                 "berschreitung",
                                                 "ok",
                                                 "Warnung",
                                                 "Server",
                                                 "Anfrage",
                                                 "alpha",
                                                 "beta"};
  static const std::vector<std::string> arabic = {
      "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7", "\xd8\xae\xd8\xb7\xd8\xa3",
      "\xd8\xa7\xd9\x84\xd8\xae\xd8\xa7\xd8\xaf\xd9\x85"};
  static const std::vector<std::string> chinese = {"\xe8\xbf\x9e\xe6\x8e\xa5",
                                                   "\xe9\x94\x99\xe8\xaf\xaf"};
  std::minstd_rand random(20261219);
  std::string log;
  log.reserve(bytes + 1024);
  for (std::size_t line = 0; log.size() < bytes; ++line) {
    const auto& words = line % 10 == 3 ? arabic : line % 10 == 7 ? chinese : latin;
    log += "2026-12-19 20:" + std::to_string(10 + line % 50) + ":00 [" + std::to_string(line) + "]";
    for (int word = 0, count = 3 + static_cast<int>(random() % 60); word < count; ++word)
      log += " " + words[random() % words.size()];
    log += '\n';
  }
  return log;
}

/// The logs, made once for all limits in a directory of their own.
class Logs {
 public:
  Logs() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zeilwacht-memory-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;
  }
  ~Logs() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  /// A log of about 30 MB, or 40 of them in one (1.2 GB).
  std::string path(bool big) {
    const std::filesystem::path log = directory_ / (big ? "big.log" : "small.log");
    if (!std::filesystem::exists(log)) {
      const std::string part = mixedLog(std::size_t{30'000'000});
      std::ofstream out(log, std::ios::binary);
      for (int copy = 0; copy < (big ? 40 : 1); ++copy)
        out.write(part.data(), static_cast<std::streamsize>(part.size()));
      out << "Ende des ersten Teils\n";  // short, so that it fits on the top display line
    }
    return log.string();
  }

 private:
  std::filesystem::path directory_;
};

/// The limits tried, in MB: a few in CI, else every ZEILWACHT_MEMORY_SWEEP MB from 300 MB on.
std::vector<std::uint64_t> limits(const std::vector<std::uint64_t>& coarse) {
  const char* step = std::getenv("ZEILWACHT_MEMORY_SWEEP");
  if (step == nullptr || std::atoi(step) <= 0)
    return coarse;
  std::vector<std::uint64_t> all;
  for (std::uint64_t megabytes = 300; megabytes <= 4096;
       megabytes += static_cast<std::uint64_t>(std::atoi(step)))
    all.push_back(megabytes);
  return all;
}

class MemoryLimitTest : public ZeilwachtTest {
 protected:
  static void SetUpTestSuite() { logs_ = new Logs; }
  static void TearDownTestSuite() {
    delete logs_;
    logs_ = nullptr;
  }

  /// The first display line at the top of the view, as a drag over it offers it.
  std::string topLine() const {
    runOnWindow({"xdotool", "mousemove", "--window", "WINDOW", "3", "10", "mousedown", "1"});
    runOnWindow({"xdotool", "mousemove", "--window", "WINDOW", "700", "10", "mouseup", "1"});
    return x_.run({"xclip", "-o", "-selection", "primary"}).output;
  }

  /// Whether the program still runs with its one window and no other (a box would be another).
  void expectRunningWithOneWindow(const std::string& when) const {
    EXPECT_FALSE(program_->waitForExit(0ms).has_value()) << "ended " << when;
    const std::string windows =
        x_.run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program_->pid())})
            .output;
    std::istringstream ids(windows);
    std::vector<std::string> seen;
    for (std::string id; ids >> id;)
      seen.push_back(id + " \"" + x_.run({"xdotool", "getwindowname", id}).output + "\"");
    EXPECT_EQ(seen.size(), 1u) << "windows " << when << ":\n" << testing::PrintToString(seen);
  }

  void append(const std::string& log, const std::string& line) const {
    std::ofstream(log, std::ios::binary | std::ios::app) << line << '\n';
  }

  /// What is shown, in a word, for the summary.
  static std::string shown(const std::string& top, const std::string& expected) {
    if (top == expected)
      return "text";
    if (top.starts_with(ErrorLinePrefix))
      return top == OutOfMemoryLine ? "error line" : "\"" + top + "\"";
    return "nothing (\"" + top.substr(0, 40) + "\")";
  }

  /// Follows `log` under an address-space limit of `megabytes`, then with the limit raised.
  void followUnder(const std::string& log, std::uint64_t megabytes, std::ostream& summary,
                   bool pasteAll) {
    SCOPED_TRACE("address space limited to " + std::to_string(megabytes) + " MB");
    program_.reset();
    const auto started = std::chrono::steady_clock::now();
    const auto seconds = [&started] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    // The soft limit only, so that it can be raised from outside later.
    launcher_ = {"prlimit", "--as=" + std::to_string(megabytes << 20) + ":unlimited", "--"};
    ASSERT_NO_FATAL_FAILURE(startProgram({log}));
    const std::string pid = std::to_string(program_->pid());
    summary << megabytes << " MB:";

    // The first read: the log's last line at the top, or the error line.
    std::string lastLine;
    {
      std::ifstream in(log, std::ios::binary);
      in.seekg(-200, std::ios::end);
      for (std::string line; std::getline(in, line);)
        lastLine = line;
    }
    std::string top;
    const auto shows = [&](const std::string& expected) {
      top = topLine();
      return top == expected || top.starts_with(ErrorLinePrefix);
    };
    EXPECT_TRUE(waitUntil([&] { return shows(lastLine); }, 90s))
        << "the first read shows neither its text nor the error line: \"" << top << "\"";
    summary << " first view " << shown(top, lastLine) << " (" << std::fixed << std::setprecision(1)
            << seconds() << " s),";
    expectRunningWithOneWindow("after the first read");

    // Another program pastes a select-all: the text, or nothing when it can't be made or
    // converted, and the program goes on.
    if (pasteAll) {
      runOnWindow({"xdotool", "windowactivate", "--sync", "WINDOW"});
      x_.run({"xdotool", "key", "--clearmodifiers", "ctrl+a"});
      const CommandResult pasted = x_.run({"sh", "-c", "xclip -o -selection primary | wc -c"}, 60s);
      std::string bytes = pasted.output;
      while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == ' '))
        bytes.pop_back();
      summary << " pasted " << (bytes.empty() ? "?" : bytes) << " bytes,";
      expectRunningWithOneWindow("after a select-all was pasted");
    }

    // Polling goes on under the limit: an append is read, or fails with the error line.
    const std::string before = caption();
    std::this_thread::sleep_for(1100ms);  // the caption's time then moves if the read succeeds
    const std::string underLimit = "unter der Grenze " + std::to_string(megabytes);
    append(log, underLimit);
    const bool read = waitUntil(
        [&] { return shows(underLimit) && (top != underLimit || caption() != before); }, 30s);
    EXPECT_TRUE(read) << "an append under the limit shows neither itself nor the error line: \""
                      << top << "\", caption \"" << caption() << "\"";
    summary << " append " << shown(top, underLimit) << ",";
    expectRunningWithOneWindow("after an append under the limit");

    // Memory allows again: the next append is shown, and the caption tells the read.
    const CommandResult raised = runCommand({"prlimit", "--pid", pid, "--as=unlimited"}, {});
    ASSERT_EQ(raised.exitCode, 0) << raised.output;
    const std::string captionBefore = caption();
    std::this_thread::sleep_for(1100ms);
    const std::string freed = "wieder frei " + std::to_string(megabytes);
    append(log, freed);
    const std::regex readCaption(".*" + std::string(ReadCaptionTime));
    EXPECT_TRUE(waitUntil(
        [&] {
          return topLine() == freed && std::regex_match(caption(), readCaption) &&
                 caption() != captionBefore;
        },
        60s))
        << "not shown once the limit was raised: \"" << topLine() << "\", caption \"" << caption()
        << "\"";
    summary << " raised: " << shown(topLine(), freed) << " (" << seconds() << " s)\n";
    expectRunningWithOneWindow("after the limit was raised");
  }

  void sweep(bool big, const std::vector<std::uint64_t>& coarse) {
    const std::string log = logs_->path(big);
    std::ostringstream summary;
    summary << (big ? "1.2 GB" : "30 MB") << " log under address-space limits:\n";
    for (const std::uint64_t megabytes : limits(coarse)) {
      followUnder(log, megabytes, summary, big);
      if (summary.str().back() != '\n')
        summary << " stopped\n";
    }
    std::cout << summary.str();
  }

  static Logs* logs_;
};

Logs* MemoryLimitTest::logs_ = nullptr;

TEST_F(MemoryLimitTest, ThirtyMegabyteLog) {
  sweep(false, {300, 700, 1500});
}

TEST_F(MemoryLimitTest, OnePointTwoGigabyteLog) {
  sweep(true, {600, 1500});
}

}  // namespace
}  // namespace e2e
