// Writes the benchmark's log file: make_log PATH [LINES]. The same bytes on every run.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/log_text.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "Usage: make_log PATH [LINES]\n";
    return 2;
  }
  const std::size_t lines = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
  const std::string text = bench::makeLogLines(lines, 20240501);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) {
    std::cerr << "make_log: can't write " << argv[1] << "\n";
    return 1;
  }
  std::cout << argv[1] << ": " << lines << " lines, " << text.size() << " bytes\n";
  return 0;
}
