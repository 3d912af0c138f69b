// Figures for following a big log in one process, each beside `wc -l` on the same file, all from
// one run:
//   follow_bench LOGFILE WORKDIR
// WORKDIR receives a copy of LOGFILE that grows while following; LOGFILE is never changed.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QFont>

#include "bench/log_generator.h"
#include "platform/byte_buffer.h"
#include "platform/file_system.h"
#include "shell/text_area/testing/standalone_log_view.h"
#include "text/log_text.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t UnlimitedMemory = ~std::uint64_t{0};

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double timed(const std::function<void()>& work) {
  const Clock::time_point start = Clock::now();
  work();
  return secondsSince(start);
}

/// The least of `runs` times that `timedRun` reports, for runs that time only part of their work.
double fastestReported(int runs, const std::function<double()>& timedRun) {
  double fastest = 1e9;
  for (int run = 0; run < runs; ++run)
    fastest = std::min(fastest, timedRun());
  return fastest;
}

double fastestOf(int runs, const std::function<void()>& work) {
  return fastestReported(runs, [&] { return timed(work); });
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// `wc -l FILE` as a separate process, output thrown away.
void runWcL(const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const char* const argv[] = {"wc", "-l", path.c_str(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "wc", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0)
    throw std::runtime_error("can't start wc");
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(child, &status, 0);
}

// The peak resident memory since the process started or since resetPeakRss().
double peakRssMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:"))
      return std::stod(line.substr(6)) / 1024;  // in kB
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

// Starts the peak over from what is resident now, so the reads timed above don't count.
void resetPeakRss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

void appendToFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// About 1 KB of whole log lines.
std::string oneKilobyteOfLines(std::uint32_t seed) {
  const std::string lines = bench::makeLogLines(20, seed);
  std::size_t end = 0;
  while (end < 1024)
    end = lines.find('\n', end) + 1;
  return lines.substr(0, end);
}

// The file's last line, read from its end.
std::string lastLineOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  const std::streamoff tail = std::min<std::streamoff>(size, 1 << 16);
  std::string bytes(static_cast<std::size_t>(tail), '\0');
  in.seekg(size - tail);
  in.read(bytes.data(), tail);
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
    bytes.pop_back();
  return bytes.substr(bytes.find_last_of("\r\n") + 1);
}

// The text area as the window has it.
void setUpLikeTheWindow(StandaloneLogView& view) {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  view.setFont(font);
  view.resize(793, 481);
  view.show();
  QApplication::processEvents();
}

// What a reload does to the text area: the file's lines, scrolled so the last line is at the top,
// painted.
void reloadAtEnd(StandaloneLogView& view, const platform::FileSystem& files,
                 const std::string& path) {
  view.readLines(*files.open(path), UnlimitedMemory);
  view.scrollLines(view.lineCount() - 1);
  view.viewport()->repaint();
}

class Report {
 public:
  explicit Report(double wcSeconds) : wc_(wcSeconds) {}

  void time(const std::string& what, double seconds, const std::string& target = "") {
    std::printf("  %-46s %8.3f s %7.2f x wc -l   %s\n", what.c_str(), seconds, seconds / wc_,
                target.c_str());
  }
  void size(const std::string& what, double megabytes, const std::string& target = "") {
    std::printf("  %-46s %8.1f MB                  %s\n", what.c_str(), megabytes, target.c_str());
  }
  static std::string verdict(bool met, const std::string& target) {
    return (met ? "ok   " : "MISS ") + target;
  }

 private:
  double wc_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "Usage: follow_bench LOGFILE WORKDIR\n";
    return 2;
  }
  const std::string source = argv[1];
  const std::string path = std::string(argv[2]) + "/follow.log";
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);

  std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
  const double fileMegabytes = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  const platform::RealFileSystem files;
  const bool big = fileMegabytes > 1024;
  const int runs = big ? 2 : 5;

  // All warm: the file is in the page cache for each of them.
  const double wc = fastestOf(runs, [&] { runWcL(path); });
  Report report(wc);
  std::printf("%s: %.1f MB\n", path.c_str(), fileMegabytes);
  report.time("wc -l (fastest of " + std::to_string(runs) + ")", wc);

  // A fresh text per run, let go of outside the time taken: freeing it is not part of the read.
  std::unique_ptr<text::LogText> lines;
  const double freshRead = fastestReported(runs, [&] {
    lines = std::make_unique<text::LogText>();
    return timed([&] { lines->readLines(*files.open(path), {}); });
  });
  report.time("read into fresh memory: compare, copy, index", freshRead);
  // What the machine charges for memory never written before, whatever is written to it.
  const double freshMemory = fastestReported(runs, [&] {
    platform::ByteBuffer memory;
    const auto bytes = static_cast<std::size_t>(std::filesystem::file_size(path));
    memory.reserve(bytes);
    const std::vector<char> zeros(std::size_t{256} << 10);
    return timed([&] {
      for (std::size_t done = 0; done < bytes; done += zeros.size())
        memory.append(zeros.data(), std::min(zeros.size(), bytes - done));
    });
  });
  report.time("  of which writing as much fresh memory", freshMemory);
  const double unchangedRead = fastestOf(runs, [&] { lines->readLines(*files.open(path), {}); });
  report.time("  read again, unchanged: compare only", unchangedRead);
  lines.reset();

  resetPeakRss();
  // First view: read, then the display lines counted, scrolled to the end and painted.
  StandaloneLogView view;
  setUpLikeTheWindow(view);
  const double firstRead = timed([&] { view.readLines(*files.open(path), UnlimitedMemory); });
  int displayLines = 0;
  const double count = timed([&] { displayLines = view.lineCount(); });
  const double scrollAndPaint = timed([&] {
    view.scrollLines(displayLines - 1);
    view.viewport()->repaint();
  });
  report.time("first view in process: read + view", firstRead + count + scrollAndPaint);
  report.time("  read (with the display lines counted)", firstRead);
  report.time("  line count, scroll to end, paint", count + scrollAndPaint);
  std::printf("  (%zu lines, %d display lines at 793 x 481, Verdana 13 px)\n",
              view.logText().lineCount(), displayLines);

  // The end of the text lies past 2^31 bytes in a big log: it must be the file's own last line.
  const std::string lastLine = lastLineOf(path);
  const bool lastLineRight = view.logText().line(view.logText().lineCount() - 1) == lastLine;
  std::printf(
      "  %-46s %s\n", "last line shown as the file has it",
      Report::verdict(lastLineRight,
                      "(offset " +
                          std::to_string(view.logText().lineStart(view.logText().lineCount() - 1)) +
                          ")")
          .c_str());

  // Following: 1 KB appended, then reloaded as the watcher does, several times.
  std::vector<double> appendReloads;
  for (std::uint32_t round = 0; round < 7; ++round) {
    appendToFile(path, oneKilobyteOfLines(round));
    appendReloads.push_back(timed([&] { reloadAtEnd(view, files, path); }));
  }
  const double appendReload = median(appendReloads);
  report.time("1 KB appended: read + view (median of 7)", appendReload,
              Report::verdict(appendReload <= 2.5 * unchangedRead, "<= 2.5 x unchanged read"));

  std::vector<double> unchangedReloads;
  for (int round = 0; round < 3; ++round)
    unchangedReloads.push_back(timed([&] { reloadAtEnd(view, files, path); }));
  report.time("unchanged file reloaded (median of 3)", median(unchangedReloads));

  const double peak = peakRssMegabytes();
  report.size("peak resident memory while following", peak,
              Report::verdict(peak <= 1.1 * fileMegabytes + 80, "<= 1.1 x file + 80 MB"));

  if (!big) {
    // Long lines: 2,000 lines of 5,000 characters in a fresh text area.
    StandaloneLogView longView;
    setUpLikeTheWindow(longView);
    const std::string longText = bench::makeLongLines(2000, 5000, 7);
    const double longLines = timed([&] {
      longView.setText(longText);
      longView.scrollLines(longView.lineCount() - 1);
      longView.viewport()->repaint();
    });
    report.time("long lines: 2,000 x 5,000 chars wrapped + shown", longLines,
                Report::verdict(longLines <= 1.0, "<= 1 s"));
    std::printf("  (%d display lines)\n", longView.lineCount());
  }

  std::filesystem::remove(path);
  return lastLineRight ? 0 : 1;
}
