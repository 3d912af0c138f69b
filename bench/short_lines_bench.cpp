// The text's index and the display-line totals on a log of 100 million two-digit lines (286 MiB),
// each beside the plain vectors they replace: time to fill them and the bytes they take a line.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/testing/string_file.h"
#include "text/line_breaks.h"
#include "text/line_index.h"
#include "text/log_text.h"
#include "text/running_totals.h"

namespace {

constexpr std::size_t Lines = 100000000;

const std::string& shortLines() {
  static const std::string text = [] {
    std::string bytes;
    bytes.reserve(3 * Lines);
    for (std::size_t line = 0; line < Lines; ++line) {
      bytes += static_cast<char>('1' + line % 9);
      bytes += static_cast<char>('0' + line % 10);
      bytes += '\n';
    }
    return bytes;
  }();
  return text;
}

void reportPerLine(benchmark::State& state, std::uint64_t bytes) {
  state.counters["bytes_a_line"] = static_cast<double>(bytes) / Lines;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * shortLines().size()));
}

// Where each line starts, found by the program's scanner and kept in the index.
void BM_IndexShortLines(benchmark::State& state) {
  const std::string& text = shortLines();
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    text::LineIndex starts;
    starts.push_back(0);
    text::appendLineStarts(text, 0, text.size(), true, starts);
    bytes = starts.memoryUsed();
    benchmark::DoNotOptimize(starts.back());
  }
  reportPerLine(state, bytes);
}
BENCHMARK(BM_IndexShortLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same into a vector of 64-bit starts, made as big as needed at once.
void BM_IndexShortLinesInAVector(benchmark::State& state) {
  const std::string& text = shortLines();
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    std::vector<std::uint64_t> starts{0};
    starts.reserve(Lines + 1);
    text::appendLineStarts(text, 0, text.size(), true, starts);
    bytes = starts.capacity() * sizeof(std::uint64_t);
    benchmark::DoNotOptimize(starts.back());
  }
  reportPerLine(state, bytes);
}
BENCHMARK(BM_IndexShortLinesInAVector)->Unit(benchmark::kMillisecond)->Iterations(3);

// A first read of the whole log as a file, in 256 KiB chunks: copied, compared, indexed.
void BM_ReadShortLines(benchmark::State& state) {
  for (auto _ : state) {
    text::LogText text;
    platform::testing::StringFile file(shortLines(), std::size_t{256} << 10);
    text.readLines(file, {});
    benchmark::DoNotOptimize(text.lineCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * shortLines().size()));
}
BENCHMARK(BM_ReadShortLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// Display lines of lines that don't wrap: one each.
void BM_DisplayLineTotals(benchmark::State& state) {
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    text::RunningTotals totals;
    for (std::size_t line = 0; line < Lines; ++line)
      totals.add(1, 0xffffffff);
    bytes = totals.memoryUsed();
    benchmark::DoNotOptimize(totals.total());
  }
  reportPerLine(state, bytes);
}
BENCHMARK(BM_DisplayLineTotals)->Unit(benchmark::kMillisecond)->Iterations(3);

// Display lines of a log whose lines mostly wrap: of every 16, four take one display line, the
// rest two to four, and one in 4,096 takes 300 (a line of 30 KB).
void BM_DisplayLineTotalsOfWrappingLines(benchmark::State& state) {
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    text::RunningTotals totals;
    for (std::size_t line = 0; line < Lines; ++line) {
      const std::size_t kind = line % 16;
      totals.add(line % 4096 == 7 ? 300 : kind < 4 ? 1 : 2 + kind % 3, 0xffffffff);
    }
    bytes = totals.memoryUsed();
    benchmark::DoNotOptimize(totals.total());
  }
  reportPerLine(state, bytes);
}
BENCHMARK(BM_DisplayLineTotalsOfWrappingLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same as a vector of 32-bit running totals.
void BM_DisplayLineTotalsInAVector(benchmark::State& state) {
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    std::vector<std::uint32_t> ends;
    for (std::size_t line = 0; line < Lines; ++line)
      ends.push_back(static_cast<std::uint32_t>(line + 1));
    bytes = ends.capacity() * sizeof(std::uint32_t);
    benchmark::DoNotOptimize(ends.back());
  }
  reportPerLine(state, bytes);
}
BENCHMARK(BM_DisplayLineTotalsInAVector)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every line's bytes asked for in turn, as counting display lines does.
void BM_EveryLineInTurn(benchmark::State& state) {
  text::LogText text;
  platform::testing::StringFile file(shortLines(), std::size_t{256} << 10);
  text.readLines(file, {});
  for (auto _ : state) {
    std::uint64_t bytes = 0;
    for (std::size_t line = 0; line < text.lineCount(); ++line)
      bytes += text.line(line).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * shortLines().size()));
}
BENCHMARK(BM_EveryLineInTurn)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
