// What reading a log costs when its bytes stay in the file (a fingerprint a block) against holding
// them, in the text alone: the first read, and reloads after 1 KB appends and of the unchanged
// file. Prints each figure as "name nanoseconds" (CPU time of this process, user and system) or
// "name bytes", for ./bench.sh to set beside `cat`. Appends to FILE.
// Usage: store_bench FILE

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "text/log_text.h"

namespace {

std::int64_t cpuNanoseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ns = [](const timeval& t) {
    return std::int64_t{t.tv_sec} * 1000000000 + std::int64_t{t.tv_usec} * 1000;
  };
  return ns(usage.ru_utime) + ns(usage.ru_stime);
}

template <typename Step>
std::int64_t cpuOf(Step step) {
  const std::int64_t before = cpuNanoseconds();
  step();
  return cpuNanoseconds() - before;
}

std::int64_t median(std::vector<std::int64_t> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void appendKilobyte(const std::string& path, int round) {
  std::ofstream out(path, std::ios::app | std::ios::binary);
  std::string lines;
  while (lines.size() < 1024)
    lines += "2026-12-15 03:00:00 bench: appended line " + std::to_string(round) + "\n";
  out << lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: store_bench FILE\n");
    return 2;
  }
  const std::string path = argv[1];
  const platform::RealFileSystem files;
  const text::FilePlace place;
  text::LogText held;
  text::LogText stored;
  const auto read = [&](text::LogText& text, bool store) {
    const auto file = files.open(path);
    text.readLines(*file, {}, store ? &place : nullptr);
  };

  std::printf("held_first_read %lld\n", static_cast<long long>(cpuOf([&] { read(held, false); })));
  std::printf("stored_first_read %lld\n",
              static_cast<long long>(cpuOf([&] { read(stored, true); })));
  std::vector<std::int64_t> heldReloads, storedReloads, unchanged;
  for (int round = 0; round < 5; ++round) {
    appendKilobyte(path, round);
    heldReloads.push_back(cpuOf([&] { read(held, false); }));
    storedReloads.push_back(cpuOf([&] { read(stored, true); }));
  }
  for (int round = 0; round < 3; ++round)
    unchanged.push_back(cpuOf([&] { read(stored, true); }));
  std::printf("held_reload %lld\n", static_cast<long long>(median(heldReloads)));
  std::printf("stored_reload %lld\n", static_cast<long long>(median(storedReloads)));
  std::printf("stored_unchanged_reload %lld\n", static_cast<long long>(median(unchanged)));
  std::printf("held_bytes %llu\n", static_cast<unsigned long long>(held.size()));
  const std::uint64_t blocks =
      (stored.size() + text::BlockFingerprints::BlockSize - 1) / text::BlockFingerprints::BlockSize;
  std::printf("stored_fingerprint_bytes %llu\n",
              static_cast<unsigned long long>(blocks * sizeof(text::Fingerprint)));

  // Both hold the same lines: the first, one in the middle and the last, fetched from the file.
  bool same = held.lineCount() == stored.lineCount();
  for (const std::size_t line : {std::size_t{0}, held.lineCount() / 2, held.lineCount() - 1})
    same = same && std::string(held.line(line)) == stored.fetchLine(line);
  std::printf("same_lines %d\n", same ? 1 : 0);
  return same ? 0 : 1;
}
