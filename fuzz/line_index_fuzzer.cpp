// The line index against a plain vector of starts. The input is a program: runs of starts whose
// gaps are none, a few bytes, a byte's worth, two bytes' worth, four bytes' worth or more, so
// that blocks of every width are sealed, with offsets past 2^32 up to 2^40; drops from any entry,
// a block's edge or the tail; reserves and releases. After each step every entry, every pair of
// neighbours and the place of every offset around each entry must be the vector's.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "text/line_index.h"

namespace {

constexpr std::uint64_t MostOffset = std::uint64_t{1} << 40;
constexpr std::size_t MostEntries = 30000;

void check(bool holds, const char* what, std::size_t entries) {
  if (!holds) {
    std::fprintf(stderr, "%s, with %zu entries\n", what, entries);
    std::abort();
  }
}

void checkSame(const text::LineIndex& index, const std::vector<std::uint64_t>& starts) {
  const std::size_t entries = starts.size();
  check(index.size() == entries, "holds another number of entries", entries);
  check(index.empty() == starts.empty(), "empty or not otherwise", entries);
  if (entries == 0)
    return;
  check(index.back() == starts.back(), "another last entry", entries);
  const std::uint64_t past = starts.back() + 7;
  for (std::size_t at = 0; at < entries; ++at) {
    check(index[at] == starts[at], "an entry differs", entries);
    const auto [entry, next] = index.entryAndNext(at, past);
    check(entry == starts[at] && next == (at + 1 < entries ? starts[at + 1] : past),
          "an entry and its next differ", entries);
    const std::uint64_t start = starts[at];
    for (const std::uint64_t offset : {start, start + 1, start > 0 ? start - 1 : 0}) {
      const auto bound = static_cast<std::size_t>(
          std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin());
      check(index.upperBound(offset) == bound, "an offset's place differs", entries);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  text::LineIndex index;
  std::vector<std::uint64_t> starts;
  // Offsets may start anywhere up to 2^40, as a reload that cut a huge log does.
  std::uint64_t first =
      input.ConsumeBool() ? 0 : input.ConsumeIntegralInRange<std::uint64_t>(0, MostOffset);
  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange(0, 5)) {
      case 0: {  // dropped from some entry on
        std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, starts.size());
        if (input.ConsumeBool())
          count = count / text::LineIndex::BlockLines * text::LineIndex::BlockLines;
        index.truncate(count);
        starts.resize(count);
        break;
      }
      case 1:
        if (input.ConsumeBool())
          index.reserve(input.ConsumeIntegralInRange<std::size_t>(0, 2 * MostEntries));
        else
          index.releaseUnused(input.ConsumeIntegralInRange<std::size_t>(0, 4096));
        break;
      default: {  // a run of starts
        const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(1, 600);
        const int kind = input.ConsumeIntegralInRange(0, 6);
        for (std::size_t i = 0; i < count && starts.size() < MostEntries; ++i) {
          const int gapKind =
              input.ConsumeIntegralInRange(0, 31) == 0 ? input.ConsumeIntegralInRange(0, 6) : kind;
          std::uint64_t gap = 0;
          switch (gapKind) {
            case 0:  // empty lines at one place: no gap
              break;
            case 1:
              gap = input.ConsumeIntegralInRange<std::uint64_t>(0, 16);
              break;
            case 2:
              gap = input.ConsumeIntegralInRange<std::uint64_t>(0, 255);
              break;
            case 3:
              gap = input.ConsumeIntegralInRange<std::uint64_t>(0, 65535 / 64);
              break;
            case 4:
              gap = input.ConsumeIntegralInRange<std::uint64_t>(0, 70000);
              break;
            case 5:  // a block that spans 4 GiB or just under
              gap = input.ConsumeIntegralInRange<std::uint64_t>((std::uint64_t{1} << 32) / 128 - 2,
                                                                (std::uint64_t{1} << 32) / 100);
              break;
            default:
              gap = input.ConsumeIntegralInRange<std::uint64_t>(0, std::uint64_t{1} << 34);
              break;
          }
          const std::uint64_t from = starts.empty() ? first : starts.back();
          const std::uint64_t start = std::min(MostOffset, from + gap);
          index.push_back(start);
          starts.push_back(start);
        }
        break;
      }
    }
    checkSame(index, starts);
  }
  return 0;
}
