// The running totals of display lines and characters, against a plain vector of every line's
// running end. The input is a program: runs of lines whose counts are the usual, a little more
// (lines that wrap), fewer (characters of UTF-8), none, or very many (a long line), with totals
// near the 32-bit limit and adds the limit refuses; forgets from any line, a block's edge or the
// tail. After each step every start, and the line of every place around each start, must be the
// plain total's.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "text/running_totals.h"

namespace {

/// Usual counts held in a vector, as a text's line lengths are for its characters.
struct UsualFromVector {
  std::shared_ptr<std::vector<std::uint64_t>> totals;  // (*totals)[n]: lines 0 to n - 1 together
  std::uint64_t before(std::size_t line) const { return (*totals)[line]; }
};

constexpr std::uint64_t MostFor32Bits = 0xffffffff;
constexpr std::size_t MostLines = 40000;

void check(bool holds, const char* what, std::size_t lines) {
  if (!holds) {
    std::fprintf(stderr, "%s, with %zu lines\n", what, lines);
    std::abort();
  }
}

template <typename Totals>
void checkSame(const Totals& totals, const std::vector<std::uint64_t>& ends) {
  const std::size_t lines = ends.size();
  const std::uint64_t total = ends.empty() ? 0 : ends.back();
  check(totals.lines() == lines, "counts another number of lines", lines);
  check(totals.total() == total, "another total", lines);
  const auto startOf = [&](std::size_t line) { return line == 0 ? 0 : ends[line - 1]; };
  const auto lineAt = [&](std::uint64_t at) {
    return static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), at) - ends.begin());
  };
  for (std::size_t line = 0; line <= lines + 1; ++line) {
    const std::uint64_t start = line <= lines ? startOf(line) : total;
    check(totals.startOf(line) == start, "a line starts elsewhere", lines);
    for (const std::uint64_t at : {start, start + 1, start > 0 ? start - 1 : 0})
      check(totals.lineAt(at) == lineAt(at), "a place lies in another line", lines);
  }
}

/// One program run against totals whose usual count comes from `usualOf(line)`, kept in `usual`.
template <typename Totals, typename UsualOf>
void run(FuzzedDataProvider& input, Totals& totals, std::vector<std::uint64_t>& usual,
         UsualOf usualOf) {
  std::vector<std::uint64_t> ends;
  while (input.remaining_bytes() > 0) {
    if (input.ConsumeIntegralInRange(0, 2) > 0) {
      const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(1, 700);
      const int kind = input.ConsumeIntegralInRange(0, 5);
      const bool limited = input.ConsumeIntegralInRange(0, 7) == 0;
      for (std::size_t i = 0; i < count && ends.size() < MostLines; ++i) {
        const std::size_t line = ends.size();
        const std::uint64_t usualCount = usualOf(line);
        std::uint64_t next = usualCount;
        // Now and then a line of another kind among those of the run's kind.
        const int lineKind =
            input.ConsumeIntegralInRange(0, 15) == 0 ? input.ConsumeIntegralInRange(0, 5) : kind;
        switch (lineKind) {
          case 1:  // wraps: a little more, a byte's worth at most
            next += input.ConsumeIntegralInRange<std::uint64_t>(0, 255);
            break;
          case 2:  // fewer
            next -= input.ConsumeIntegralInRange<std::uint64_t>(0, usualCount);
            break;
          case 3:  // none
            next = 0;
            break;
          case 4:  // very many: a long line, or one that takes the total near 32 bits
            next = input.ConsumeBool()
                       ? input.ConsumeIntegralInRange<std::uint64_t>(256, 1u << 24)
                       : input.ConsumeIntegralInRange<std::uint64_t>(1u << 24, 1u << 31);
            break;
          case 5:  // just past what a byte holds
            next += 256 + input.ConsumeIntegralInRange<std::uint64_t>(0, 2);
            break;
          default:
            break;
        }
        const std::uint64_t total = ends.empty() ? 0 : ends.back();
        const std::uint64_t limit =
            limited ? std::min(MostFor32Bits,
                               total + input.ConsumeIntegralInRange<std::uint64_t>(0, 2 * next))
                    : MostFor32Bits;
        const bool fits = total + next <= limit;
        check(totals.add(next, limit) == fits, "an add that fits is refused or one past kept",
              ends.size());
        if (fits)
          ends.push_back(total + next);
      }
    } else {
      const std::size_t lines = ends.size();
      std::size_t from = input.ConsumeIntegralInRange<std::size_t>(0, lines + 1);
      if (input.ConsumeBool())
        from = from / 128 * 128;
      totals.forgetFrom(from);
      ends.resize(std::min(from, lines));
      // The lines counted again are other lines: their usual counts may differ.
      usual.resize(std::min(usual.size(), ends.size() + 1));
    }
    checkSame(totals, ends);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    // Display lines: the usual is one a line.
    text::RunningTotals totals;
    std::vector<std::uint64_t> none;
    run(input, totals, none, [](std::size_t) { return std::uint64_t{1}; });
    return 0;
  }
  // Characters: the usual is a line's bytes, which the input picks as lines come.
  auto usual = std::make_shared<std::vector<std::uint64_t>>(1, 0);
  text::BasicRunningTotals<UsualFromVector> totals(UsualFromVector{usual});
  const std::uint64_t widest = input.ConsumeIntegralInRange<std::uint64_t>(0, 300);
  run(input, totals, *usual, [&](std::size_t line) {
    while (usual->size() <= line + 1)
      usual->push_back(usual->back() + input.ConsumeIntegralInRange<std::uint64_t>(0, widest));
    return (*usual)[line + 1] - (*usual)[line];
  });
  return 0;
}
