// Appends log lines to FILE at BYTES_PER_SECOND for SECONDS, in 20 writes a second of whole lines,
// as a busy service does, so that a reader only ever sees whole lines:
//
//   grow_log [--self-checking] [--rotate-every ROTATE_SECONDS] FILE BYTES_PER_SECOND SECONDS
//
// The lines are the benchmarks' made-up log lines, or with --self-checking lines that check
// themselves, "seq=N len=L <L random letters>|", about 100 bytes each. With --rotate-every the log
// is rotated as services rotate theirs: renamed to FILE.1 and started anew at FILE.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "bench/log_generator.h"

namespace {

// The made-up log's lines, from its first to its last and then from its first again.
class MadeUpLines {
 public:
  MadeUpLines() : lines_(bench::makeLogLines(200000, 7)) {}
  std::string_view next() {
    std::size_t end = lines_.find('\n', at_);
    end = end == std::string::npos ? lines_.size() : end + 1;
    const std::string_view line(lines_.data() + at_, end - at_);
    at_ = end == lines_.size() ? 0 : end;
    return line;
  }

 private:
  std::string lines_;
  std::size_t at_ = 0;
};

// "seq=N len=L " then L random letters (10 to 149) and "|": a reader tells a torn line from a
// whole one by the line alone.
class SelfCheckingLines {
 public:
  std::string_view next() {
    std::string payload(10 + random_() % 140, 'x');
    for (char& c : payload)
      c = static_cast<char>('a' + random_() % 26);
    char head[64];
    std::snprintf(head, sizeof head, "seq=%lld len=%zu ", ++sequence_, payload.size());
    line_ = head + payload + "|\n";
    return line_;
  }

 private:
  std::mt19937 random_{42};
  long long sequence_ = 0;
  std::string line_;
};

int openForAppending(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

template <class Lines>
int grow(Lines& lines, const std::string& path, double rate, std::chrono::duration<double> runFor,
         std::optional<std::chrono::duration<double>> rotateEvery) {
  constexpr int WritesPerSecond = 20;
  int file = openForAppending(path);
  if (file < 0)
    return 1;
  const auto start = std::chrono::steady_clock::now();
  auto lastRotation = start;
  double written = 0;
  std::string chunk;
  for (int write = 1; std::chrono::steady_clock::now() - start < runFor; ++write) {
    const auto now = std::chrono::steady_clock::now();
    if (rotateEvery && now - lastRotation >= *rotateEvery) {
      ::close(file);
      std::rename(path.c_str(), (path + ".1").c_str());
      file = openForAppending(path);
      if (file < 0)
        return 1;
      lastRotation = now;
    }
    // Whole lines up to what the rate allows by the end of this write's slot.
    const double due = rate * write / WritesPerSecond;
    chunk.clear();
    while (written + static_cast<double>(chunk.size()) < due)
      chunk += lines.next();
    if (::write(file, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
      return 1;
    written += static_cast<double>(chunk.size());
    std::this_thread::sleep_until(start +
                                  std::chrono::duration<double>(double(write) / WritesPerSecond));
  }
  ::close(file);
  std::printf("%.0f bytes written\n", written);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool selfChecking = false;
  std::optional<std::chrono::duration<double>> rotateEvery;
  int first = 1;
  for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
    if (std::strcmp(argv[first], "--self-checking") == 0) {
      selfChecking = true;
    } else if (std::strcmp(argv[first], "--rotate-every") == 0 && first + 1 < argc) {
      rotateEvery = std::chrono::duration<double>(std::strtod(argv[++first], nullptr));
    } else {
      first = argc;
    }
  }
  if (argc - first != 3) {
    std::fprintf(stderr,
                 "usage: %s [--self-checking] [--rotate-every SECONDS] FILE BYTES_PER_SECOND "
                 "SECONDS\n",
                 argv[0]);
    return 2;
  }
  const std::string path = argv[first];
  const double rate = std::strtod(argv[first + 1], nullptr);
  const auto runFor = std::chrono::duration<double>(std::strtod(argv[first + 2], nullptr));
  if (selfChecking) {
    SelfCheckingLines lines;
    return grow(lines, path, rate, runFor, rotateEvery);
  }
  MadeUpLines lines;
  return grow(lines, path, rate, runFor, rotateEvery);
}
