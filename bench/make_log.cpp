// Writes a benchmark's log file: make_log PATH [COUNT [KIND]]. The same bytes on every run;
// written a batch at a time, so a log of many GB never has to be held whole.
// KIND is what the lines hold, COUNT lines of it: "ascii" (the default), "chinese", "arabic",
// "hebrew", "devanagari", "emoji", "arabic-tenth" (every tenth line Arabic, the rest ASCII) or
// "two-digit" (a number from 10 to 99 a line, as a counter or a reading logs it);
// or "line-ascii" or "line-arabic": one line of words, about COUNT bytes long, ended by LF.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include "bench/log_generator.h"

namespace {

using MakeLines = std::function<std::string(std::size_t lines, std::uint32_t seed)>;

MakeLines linesOf(bench::Words words) {
  return [words](std::size_t lines, std::uint32_t seed) {
    return bench::makeScriptLogLines(words, lines, seed);
  };
}

const std::map<std::string, MakeLines>& kindsOfLines() {
  static const std::map<std::string, MakeLines> kinds = {
      {"ascii", bench::makeLogLines},
      {"chinese", bench::makeChineseLogLines},
      {"arabic", linesOf(bench::Words::arabic)},
      {"hebrew", linesOf(bench::Words::hebrew)},
      {"devanagari", linesOf(bench::Words::devanagari)},
      {"emoji", linesOf(bench::Words::emoji)},
      {"arabic-tenth", linesOf(bench::Words::arabicEveryTenth)},
      {"two-digit",
       [](std::size_t lines, std::uint32_t seed) {
         std::string bytes;
         bytes.reserve(3 * lines);
         for (std::size_t line = seed; line < seed + lines; ++line) {
           bytes += static_cast<char>('1' + line % 9);
           bytes += static_cast<char>('0' + line % 10);
           bytes += '\n';
         }
         return bytes;
       }},
  };
  return kinds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 3 ? argv[3] : "ascii";
  const bool oneLine = kind == "line-ascii" || kind == "line-arabic";
  if (argc < 2 || (!oneLine && !kindsOfLines().contains(kind))) {
    std::cerr << "Usage: make_log PATH [COUNT [ascii|chinese|arabic|hebrew|devanagari|emoji|"
                 "arabic-tenth|two-digit|line-ascii|line-arabic]]\n";
    return 2;
  }
  const std::size_t count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  std::size_t bytes = 0;
  std::size_t lines = 0;
  if (oneLine) {
    // Batches of words that each end with a space; the last space becomes the line's end.
    constexpr std::size_t Batch = std::size_t{16} << 20;
    for (std::uint32_t batch = 0; bytes < count; ++batch) {
      std::string text = bench::makeLineOfWords(kind == "line-arabic",
                                                std::min(Batch, count - bytes), 20240501 + batch);
      if (bytes + text.size() >= count)
        text.back() = '\n';
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      bytes += text.size();
    }
    lines = 1;
  } else {
    constexpr std::size_t Batch = 1000000;
    const MakeLines& make = kindsOfLines().at(kind);
    for (std::size_t done = 0, batch = 0; done < count; done += Batch, ++batch) {
      const std::string text =
          make(std::min(Batch, count - done), 20240501 + static_cast<std::uint32_t>(batch));
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      bytes += text.size();
    }
    lines = count;
  }
  out.close();
  if (!out) {
    std::cerr << "make_log: can't write " << argv[1] << "\n";
    return 1;
  }
  std::cout << argv[1] << ": " << lines << (lines == 1 ? " line, " : " lines, ") << bytes
            << " bytes\n";
  return 0;
}
