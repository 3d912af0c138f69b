// Writes a log the way busy services do, for the soak test: about `rate` lines a second, each with
// one write() so a reader can only ever see whole lines, and a rotation (rename away, start a new
// file) every `rotateSeconds`. Every line checks itself: "seq=N len=L <L bytes>|".

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s FILE LINES_PER_SECOND ROTATE_SECONDS RUN_SECONDS\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const int rate = std::atoi(argv[2]);
  const auto rotateEvery = std::chrono::seconds(std::atoi(argv[3]));
  const auto runFor = std::chrono::seconds(std::atoi(argv[4]));

  std::mt19937 random(42);
  const auto start = std::chrono::steady_clock::now();
  auto lastRotation = start;
  long long sequence = 0;
  int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  while (std::chrono::steady_clock::now() - start < runFor) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastRotation >= rotateEvery) {
      ::close(file);
      std::rename(path.c_str(), (path + ".1").c_str());
      file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      lastRotation = now;
    }
    // A tenth of the second's lines, then a pause: 10 bursts a second.
    for (int i = 0; i < rate / 10; ++i) {
      std::string payload(10 + random() % 140, 'x');
      for (auto& c : payload)
        c = static_cast<char>('a' + random() % 26);
      char head[64];
      std::snprintf(head, sizeof head, "seq=%lld len=%zu ", ++sequence, payload.size());
      const std::string line = head + payload + "|\n";
      if (::write(file, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::close(file);
  std::printf("%lld lines written\n", sequence);
  return 0;
}
