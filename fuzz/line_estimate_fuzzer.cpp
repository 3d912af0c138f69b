// The estimate of how many lines a read will bring, against a plain count of the line breaks.
// The input builds a file of runs of short patterns (lines that grow shorter or longer, one long
// line, NULs where the text ends) and picks the range asked about. The estimate must be exact up
// to two samples' worth and when the text ends within the first sample; beyond, it must lie
// between the lines either sample shows and one a byte, and a log whose middle is no denser in
// lines than its denser end must not be taken for one of fewer lines than it has, as a read
// weighed by it would then be let through on memory it doesn't have.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/testing/string_file.h"
#include "text/line_estimate.h"

namespace {

constexpr std::size_t Sample = text::LineSampleBytes;

/// Line breaks in `bytes` up to its first NUL, CR LF counted once.
std::uint64_t lineBreaks(std::string_view bytes) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
    if (bytes[i] == '\n' || bytes[i] == '\r') {
      ++count;
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
        ++i;
    }
  }
  return count;
}

void check(bool holds, const char* what, std::uint64_t estimate, std::uint64_t lines,
           std::size_t size) {
  if (!holds) {
    std::fprintf(stderr, "%s: estimated %llu lines, %llu there, in %zu bytes\n", what,
                 static_cast<unsigned long long>(estimate), static_cast<unsigned long long>(lines),
                 size);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  constexpr std::size_t MostBytes = 3 * Sample;
  std::string file;
  const std::size_t runs = input.ConsumeIntegralInRange<std::size_t>(1, 6);
  for (std::size_t run = 0; run < runs && file.size() < MostBytes; ++run) {
    std::string pattern = input.ConsumeRandomLengthString(16);
    if (pattern.empty())
      pattern = "\n";
    const std::size_t bytes =
        std::min(MostBytes - file.size(),
                 input.ConsumeBool() ? input.ConsumeIntegralInRange<std::size_t>(0, 64)
                                     : input.ConsumeIntegralInRange<std::size_t>(0, MostBytes));
    std::string repeated = pattern;
    while (repeated.size() < bytes)
      repeated += repeated;
    file.append(repeated, 0, bytes);
  }
  const std::size_t from = input.ConsumeIntegralInRange<std::size_t>(0, file.size());
  const std::size_t to =
      input.ConsumeBool() ? file.size() : input.ConsumeIntegralInRange<std::size_t>(0, file.size());
  platform::testing::StringFile opened(file);
  const std::uint64_t estimate = text::estimateLineCount(opened, from, to);
  if (to <= from) {
    check(estimate == 0, "lines in no bytes", estimate, 0, 0);
    return 0;
  }

  const std::string_view range = std::string_view(file).substr(from, to - from);
  const std::size_t bytes = range.size();
  const std::uint64_t lines = lineBreaks(range) + 1;  // a line cut at either end counts
  const std::string_view first = range.substr(0, Sample);
  if (bytes <= 2 * Sample || first.find('\0') != std::string_view::npos) {
    check(estimate == lines, "a range the samples cover is miscounted", estimate, lines, bytes);
    return 0;
  }
  const std::uint64_t inFirst = lineBreaks(first);
  const std::uint64_t inLast = lineBreaks(range.substr(bytes - Sample));
  check(estimate >= std::max(inFirst, inLast) + 1, "fewer lines than a sample shows", estimate,
        lines, bytes);
  check(estimate <= bytes + 1, "more lines than bytes", estimate, lines, bytes);
  // Rounding aside (a sample's density is taken over one byte more than it has).
  if ((lines - 1) * Sample <= bytes * std::max(inFirst, inLast))
    check(estimate >= (lines - 1) * Sample / (Sample + 1) + 1,
          "a log no denser in the middle than at an end is taken for fewer lines", estimate, lines,
          bytes);
  return 0;
}
