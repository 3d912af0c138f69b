// What finding costs in a big log, in the search alone (no window): a query found only in the
// first line, counted through the whole text from its last line; the same ignoring case; one
// beyond ASCII; and how soon the newest match is known when it stands 1,000 lines above the last.
// Each is set beside GNU grep -c (or -ci) on the same file in the same run, with the text's bytes
// held and left in the file. Wall time, fastest of three.
// With --huge, for logs of one huge line each: how long a search on that line takes to stop once
// told to, the wait the window has when another letter replaces the search.
// Usage: find_bench FILE | find_bench --huge FILE...

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QString>

#include "platform/file_system.h"
#include "shell/find/text_search.h"
#include "shell/text_area/wrap/byte_decoding.h"
#include "text/log_text.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& step) {
  double best = 1e300;
  for (int pass = 0; pass < 3; ++pass) {
    const auto start = Clock::now();
    step();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

/// `grep OPTION QUERY FILE`, its output read through a pipe: GNU grep writing to /dev/null stops
/// at the first match, as -q does.
void grep(const char* option, const std::string& query, const std::string& path) {
  int out[2];
  if (pipe(out) != 0)
    return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> words = {"grep", option, "-e", query, path};
  std::vector<char*> arguments;
  for (std::string& word : words)
    arguments.push_back(word.data());
  arguments.push_back(nullptr);
  pid_t child = 0;
  const bool started =
      posix_spawnp(&child, "grep", &actions, nullptr, arguments.data(), environ) == 0;
  close(out[1]);
  char buffer[256];
  while (read(out[0], buffer, sizeof buffer) > 0) {
  }
  close(out[0]);
  if (started) {
    int status = 0;
    waitpid(child, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

/// Times from the start to the first tally that holds the match.
class FirstMatch : public SearchListener {
 public:
  void tallied(const SearchTally& tally) override {
    if (tally.match && !seen_) {
      seen_ = true;
      at_ = Clock::now();
    }
  }
  void reset() {
    seen_ = false;
    start_ = Clock::now();
  }
  /// -1 when no match was told.
  double seconds() const {
    return seen_ ? std::chrono::duration<double>(at_ - start_).count() : -1;
  }

 private:
  bool seen_ = false;
  Clock::time_point start_;
  Clock::time_point at_;
};

void row(const char* what, double seconds, double against, const char* whom, double target) {
  std::printf("  %-58s %8.3f s %6.2f x %-8s %s <= %.1f x\n", what, seconds, seconds / against, whom,
              seconds / against <= target ? "ok  " : "MISS", target);
}

/// The longest wait, over a few stops at different places in the line, from telling a search of
/// `text` for `query` to stop to its end.
double longestStop(const text::LogText& text, const FindQuery& query, double whole) {
  double longest = 0;
  for (int pass = 1; pass <= 6; ++pass) {
    std::atomic<bool> stop{false};
    std::thread search([&] {
      searchText(text, query, {text.lineCount() - 1, 0}, FindDirection::Older, {nullptr, &stop});
    });
    std::this_thread::sleep_for(std::chrono::duration<double>(whole * pass / 8));
    const auto told = Clock::now();
    stop = true;
    search.join();
    longest = std::max(longest, std::chrono::duration<double>(Clock::now() - told).count());
  }
  return longest;
}

int hugeLines(int count, char** paths) {
  const platform::RealFileSystem files;
  const text::FilePlace place;
  for (int at = 0; at < count; ++at) {
    text::LogText held;
    held.readLines(*files.open(paths[at]), {});
    text::LogText stored;
    stored.readLines(*files.open(paths[at]), {}, &place);
    std::printf("  -- %s\n", paths[at]);
    for (const char* typed : {"zqxj", "größe"}) {
      for (const auto& [name, text] : {std::pair{"held", &held}, std::pair{"stored", &stored}}) {
        const FindQuery query(QString::fromUtf8(typed));
        const double whole = secondsOf([&] {
          searchText(*text, query, {text->lineCount() - 1, 0}, FindDirection::Older);
        });
        const double longest = longestStop(*text, query, whole);
        std::printf(
            "  %-58s %8.1f ms %s <= 50 ms (whole search %.3f s)\n",
            (std::string(name) + ": stopping a search for '" + typed + "', longest").c_str(),
            longest * 1000, longest <= 0.05 ? "ok  " : "MISS", whole);
      }
    }
  }
  return 0;
}

/// Empties the page cache, as only root may: false when it can't.
bool dropPageCache() {
  sync();
  FILE* const caches = std::fopen("/proc/sys/vm/drop_caches", "w");
  if (!caches)
    return false;
  const bool dropped = std::fputs("3", caches) >= 0;
  return std::fclose(caches) == 0 && dropped;
}

/// The first line's query counted from the disk: the text left in the file, the page cache
/// emptied before the search and before grep -c, each once.
int fromTheDisk(const std::string& path) {
  const platform::RealFileSystem files;
  const text::FilePlace place;
  text::LogText stored;
  stored.readLines(*files.open(path), {}, &place);
  const std::string first(stored.fetchLine(0));
  const std::string capitalFirst = first.substr(24, 24);
  if (!dropPageCache()) {
    std::fprintf(stderr, "find_bench: the page cache can't be emptied here\n");
    return 1;
  }
  auto start = Clock::now();
  const SearchTally tally = searchText(stored, FindQuery(QString::fromStdString(capitalFirst)),
                                       {stored.lineCount() - 1, 0}, FindDirection::Older);
  const double search = std::chrono::duration<double>(Clock::now() - start).count();
  dropPageCache();
  start = Clock::now();
  grep("-c", capitalFirst, path);
  const double grepC = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("  %-58s %8.3f s   %llu times\n", ("grep -c '" + capitalFirst + "', cold").c_str(),
              grepC, static_cast<unsigned long long>(tally.count));
  row("stored: first line only, case counts, cold", search, grepC, "grep -c", 1.3);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--huge")
    return hugeLines(argc - 2, argv + 2);
  if (argc == 3 && std::string(argv[1]) == "--cold")
    return fromTheDisk(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr,
                 "Usage: find_bench FILE | find_bench --huge FILE... | find_bench --cold FILE\n");
    return 2;
  }
  const std::string path = argv[1];
  const platform::RealFileSystem files;
  const text::FilePlace place;
  text::LogText held;
  held.readLines(*files.open(path), {});
  text::LogText stored;
  stored.readLines(*files.open(path), {}, &place);
  const std::size_t lines = held.lineCount();
  if (lines < 2000) {
    std::fprintf(stderr, "find_bench: %s has too few lines\n", path.c_str());
    return 1;
  }

  // The first line's words after its time and level: in no other line of the bench's logs.
  const std::string first(held.line(0));
  const std::string capitalFirst = first.substr(24, 24);
  const std::string onlyFirst = first.substr(30, 24);
  const std::string nearLast(held.line(lines - 1001).substr(30, 16));
  const FindPosition last{lines - 1, 0};
  // Two CJK characters from the middle line, on a log that has them.
  std::string cjk;
  {
    const QString middle = decodeLogBytes(held.line(lines / 2));
    for (qsizetype at = 0; at + 1 < middle.size() && cjk.empty(); ++at) {
      const auto isHan = [](QChar unit) {
        return unit.unicode() >= 0x4E00 && unit.unicode() <= 0x9FFF;
      };
      if (isHan(middle[at]) && isHan(middle[at + 1]))
        cjk = middle.mid(at, 2).toStdString();
    }
  }

  const double grepC = secondsOf([&] { grep("-c", capitalFirst, path); });
  const double grepCi = secondsOf([&] { grep("-ci", onlyFirst, path); });
  const double grepCiUmlaut = secondsOf([&] { grep("-ci", "größe", path); });
  std::printf("  %-58s %8.3f s\n", ("grep -c '" + capitalFirst + "'").c_str(), grepC);
  std::printf("  %-58s %8.3f s\n", ("grep -ci '" + onlyFirst + "'").c_str(), grepCi);
  std::printf("  %-58s %8.3f s\n", "grep -ci 'größe'", grepCiUmlaut);
  const double grepCiCjk = cjk.empty() ? 0 : secondsOf([&] { grep("-ci", cjk, path); });
  if (!cjk.empty())
    std::printf("  %-58s %8.3f s\n", ("grep -ci '" + cjk + "'").c_str(), grepCiCjk);

  for (const auto& [name, text] : {std::pair{"held", &held}, std::pair{"stored", &stored}}) {
    const auto count = [&](const std::string& typed) {
      const SearchTally tally =
          searchText(*text, FindQuery(QString::fromStdString(typed)), last, FindDirection::Older);
      if (!tally.complete || (typed != "größe" && tally.count != 1))
        std::fprintf(stderr, "find_bench: '%s' counted %llu times\n", typed.c_str(),
                     static_cast<unsigned long long>(tally.count));
    };
    const std::string prefix = std::string(name) + ": ";
    row((prefix + "first line only, case counts, full count").c_str(),
        secondsOf([&] { count(capitalFirst); }), grepC, "grep -c", 1.5);
    row((prefix + "first line only, ignoring case, full count").c_str(),
        secondsOf([&] { count(onlyFirst); }), grepCi, "grep -ci", 3);
    row((prefix + "'größe' (beyond ASCII), full count").c_str(), secondsOf([&] { count("größe"); }),
        grepCiUmlaut, "grep -ci", 3);
    if (!cjk.empty())
      row((prefix + "'" + cjk + "' (CJK), full count").c_str(), secondsOf([&] {
            searchText(*text, FindQuery(QString::fromStdString(cjk)), last, FindDirection::Older);
          }),
          grepCiCjk, "grep -ci", 3);
    FirstMatch firstMatch;
    const FindQuery near(QString::fromStdString(nearLast));
    const double whole = secondsOf([&] {
      firstMatch.reset();
      searchText(*text, near, last, FindDirection::Older, {&firstMatch});
    });
    std::printf("  %-58s %8.1f ms (full count %.3f s)\n",
                (prefix + "newest match 1,000 lines above: known after").c_str(),
                firstMatch.seconds() * 1000, whole);
  }
  return 0;
}
