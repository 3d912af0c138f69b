// Figures for following a big log, each beside `wc -l` on the same file, all from one run:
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
#include <string>
#include <vector>

#include <QApplication>
#include <QFont>

#include "bench/log_text.h"
#include "core/snapshot_reader.h"
#include "platform/file_system.h"
#include "shell/log_view.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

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

// Starts the peak over from what is resident now, so the snapshots timed above don't count.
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

// The text area as the window has it.
void setUpLikeTheWindow(LogView& view) {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  view.setFont(font);
  view.resize(793, 481);
  view.show();
  QApplication::processEvents();
}

// What a reload does to the text area: new text, scrolled so the last line is at the top, painted.
void showAtEnd(LogView& view, std::string text) {
  view.setText(std::move(text));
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

  // Both warm: the file is in the page cache for all of them.
  const double wc = fastestOf(5, [&] { runWcL(path); });
  // Each text is let go of before the next run, outside the time taken: freeing it is not part
  // of taking it.
  std::string storage;
  const double snapshot = fastestReported(5, [&] {
    std::string().swap(storage);
    return timed([&] { storage = core::takeSnapshot(files, path); });
  });
  // Reloads after the first build their text in the storage of the one before, as here.
  const double reusedSnapshot = fastestReported(5, [&] {
    return timed([&] { storage = core::takeSnapshot(files, path, std::move(storage)); });
  });
  std::string().swap(storage);  // a plain assignment would keep the storage

  Report report(wc);
  std::printf("%s: %.1f MB\n", path.c_str(), fileMegabytes);
  report.time("wc -l (fastest of 5)", wc);
  report.time("snapshot: read + split + join (fastest of 5)", snapshot,
              Report::verdict(snapshot <= 4 * wc, "<= 4 x wc -l"));
  report.time("  into the storage of the one before (reloads)", reusedSnapshot,
              Report::verdict(reusedSnapshot <= 4 * wc, "<= 4 x wc -l"));

  resetPeakRss();
  // First view: snapshot, then the text area filled, scrolled to the end and painted.
  LogView view;
  setUpLikeTheWindow(view);
  std::string text;
  const double firstSnapshot = timed([&] { text = core::takeSnapshot(files, path); });
  const double setText = timed([&] { view.setText(std::move(text)); });
  int lines = 0;
  const double count = timed([&] { lines = view.lineCount(); });
  const double scrollAndPaint = timed([&] {
    view.scrollLines(lines - 1);
    view.viewport()->repaint();
  });
  const double firstView = firstSnapshot + setText + count + scrollAndPaint;
  report.time("first view in process: snapshot + view", firstView);
  report.time("  view: setText (index + wrap all lines)", setText);
  report.time("  view: lineCount, scroll to end, paint", count + scrollAndPaint);
  std::printf("  (%d display lines at 793 x 481, Verdana 13 px)\n", lines);

  // Following: 1 KB appended, then reloaded as the watcher does, several times.
  std::vector<double> appendReloads;
  std::vector<double> appendViews;
  for (std::uint32_t round = 0; round < 7; ++round) {
    appendToFile(path, oneKilobyteOfLines(round));
    const Clock::time_point start = Clock::now();
    std::string grown = core::takeSnapshot(files, path, view.takeSpareStorage());
    const double viewTime = timed([&] { showAtEnd(view, std::move(grown)); });
    appendReloads.push_back(secondsSince(start));
    appendViews.push_back(viewTime);
  }
  const double appendReload = median(appendReloads);
  report.time("1 KB appended: snapshot + view (median of 7)", appendReload,
              Report::verdict(appendReload <= snapshot + 0.030, "<= snapshot + 30 ms"));
  report.time("  view alone", median(appendViews));

  std::vector<double> unchangedReloads;
  for (int round = 0; round < 3; ++round)
    unchangedReloads.push_back(
        timed([&] { showAtEnd(view, core::takeSnapshot(files, path, view.takeSpareStorage())); }));
  report.time("unchanged file reloaded (median of 3)", median(unchangedReloads));

  const double peak = peakRssMegabytes();
  report.size("peak resident memory while following", peak,
              Report::verdict(peak <= 3 * fileMegabytes + 80, "<= 3 x file + 80 MB"));

  // Long lines: 2,000 lines of 5,000 characters in a fresh text area.
  LogView longView;
  setUpLikeTheWindow(longView);
  std::string longText = bench::makeLongLines(2000, 5000, 7);
  const double longLines = timed([&] { showAtEnd(longView, std::move(longText)); });
  report.time("long lines: 2,000 x 5,000 chars wrapped + shown", longLines,
              Report::verdict(longLines <= 1.0, "<= 1 s"));
  std::printf("  (%d display lines)\n", longView.lineCount());

  std::filesystem::remove(path);
  return 0;
}
