// Appends log lines to FILE at BYTES_PER_SECOND for SECONDS, in 20 writes a second of whole lines,
// as a busy service does: grow_log FILE BYTES_PER_SECOND SECONDS
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/log_generator.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FILE BYTES_PER_SECOND SECONDS\n", argv[0]);
    return 2;
  }
  const double rate = std::strtod(argv[2], nullptr);
  const auto runFor = std::chrono::duration<double>(std::strtod(argv[3], nullptr));
  constexpr int WritesPerSecond = 20;
  const std::string lines = bench::makeLogLines(200000, 7);
  const int file = ::open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (file < 0)
    return 1;
  const auto start = std::chrono::steady_clock::now();
  std::size_t at = 0;
  double written = 0;
  for (int write = 1; std::chrono::steady_clock::now() - start < runFor; ++write) {
    // Whole lines up to what the rate allows by the end of this write's slot.
    const double due = rate * write / WritesPerSecond;
    std::size_t end = at;
    while (written + static_cast<double>(end - at) < due) {
      end = lines.find('\n', end);
      end = end == std::string::npos ? lines.size() : end + 1;
      if (end == lines.size())
        break;
    }
    if (::write(file, lines.data() + at, end - at) < 0)
      return 1;
    written += static_cast<double>(end - at);
    at = end == lines.size() ? 0 : end;
    std::this_thread::sleep_until(start +
                                  std::chrono::duration<double>(double(write) / WritesPerSecond));
  }
  ::close(file);
  std::printf("%.0f bytes written\n", written);
  return 0;
}
