// Writes the benchmark's log file: make_log PATH [LINES [chinese]]. The same bytes on every run;
// written a million lines at a time, so a log of many GB never has to be held whole. With
// "chinese", the lines hold Chinese in place of the words.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/log_generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "Usage: make_log PATH [LINES [chinese]]\n";
    return 2;
  }
  constexpr std::size_t Batch = 1000000;
  const std::size_t lines = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : Batch;
  const bool chinese = argc > 3 && std::string(argv[3]) == "chinese";
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  std::size_t bytes = 0;
  for (std::size_t done = 0, batch = 0; done < lines; done += Batch, ++batch) {
    const std::size_t count = std::min(Batch, lines - done);
    const auto seed = 20240501 + static_cast<std::uint32_t>(batch);
    const std::string text =
        chinese ? bench::makeChineseLogLines(count, seed) : bench::makeLogLines(count, seed);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    bytes += text.size();
  }
  out.close();
  if (!out) {
    std::cerr << "make_log: can't write " << argv[1] << "\n";
    return 1;
  }
  std::cout << argv[1] << ": " << lines << " lines, " << bytes << " bytes\n";
  return 0;
}
