// The text view's parts one by one, on 100,000 generated log lines (about 15 MB), and the counts
// of a log of 100 million short lines.

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QFont>

#include <benchmark/benchmark.h>

#include "bench/log_generator.h"
#include "platform/testing/string_file.h"
#include "shell/text_area/accessibility/log_view_accessible.h"
#include "shell/text_area/accessibility/log_view_events.h"
#include "shell/text_area/accessibility/offset_counter.h"
#include "shell/text_area/accessibility/screen_reader_text.h"
#include "shell/text_area/display_line_counter.h"
#include "shell/text_area/testing/standalone_log_view.h"
#include "shell/text_area/wrap/word_wrap.h"
#include "text/line_breaks.h"

namespace {

constexpr std::size_t Lines = 100000;

const std::string& logText() {
  static const std::string text = bench::withCrLf(bench::makeLogLines(Lines, 20240501));
  return text;
}

QFont windowFont() {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  return font;
}

void setUpLikeTheWindow(StandaloneLogView& view) {
  view.setFont(windowFont());
  view.resize(793, 481);
  view.show();
  QApplication::processEvents();
}

// Where each line starts, as a reload indexes new bytes: 16 bytes a step (the program's scanner).
void BM_IndexLines(benchmark::State& state) {
  const std::string& text = logText();
  std::vector<std::uint64_t> starts;
  for (auto _ : state) {
    starts.clear();
    text::appendLineStarts(text, 0, text.size(), true, starts);
    benchmark::DoNotOptimize(starts.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IndexLines)->Unit(benchmark::kMillisecond);

// The same, a byte at a time: what the scanner's 16-byte steps are measured against.
void BM_IndexLinesByteByByte(benchmark::State& state) {
  const std::string& text = logText();
  std::vector<std::uint64_t> starts;
  for (auto _ : state) {
    starts.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      if (text[i] == '\r' || text[i] == '\n')
        starts.push_back(i + 1);
    }
    benchmark::DoNotOptimize(starts.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IndexLinesByteByByte)->Unit(benchmark::kMillisecond);

// Counts the display lines of every line of `text` as often as the benchmark asks, each time as a
// first view does: measuring each character the first time it is met.
void countDisplayLines(benchmark::State& state, const std::string& text) {
  text::LogText lines;
  lines.assign(text);
  for (auto _ : state) {
    WordWrap wrap(windowFont(), 770);
    long displayLines = 0;
    for (std::size_t line = 0; line < lines.lineCount(); ++line)
      displayLines += wrap.displayLines(lines.line(line));
    benchmark::DoNotOptimize(displayLines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_CountDisplayLines(benchmark::State& state) {
  countDisplayLines(state, logText());
}
BENCHMARK(BM_CountDisplayLines)->Unit(benchmark::kMillisecond);

// Every line decoded and laid out as for painting: what counting from the bytes is measured
// against.
void BM_CountDisplayLinesByLayout(benchmark::State& state) {
  text::LogText lines;
  lines.assign(logText());
  WordWrap wrap(windowFont(), 770);
  for (auto _ : state) {
    long displayLines = 0;
    for (std::size_t line = 0; line < lines.lineCount(); ++line)
      displayLines += wrap.layOut(lines.line(line)).partCount();
    benchmark::DoNotOptimize(displayLines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * logText().size()));
}
BENCHMARK(BM_CountDisplayLinesByLayout)->Unit(benchmark::kMillisecond);

// The same lines with a word of German in every one: no line is plain ASCII.
void BM_CountDisplayLinesWithUmlauts(benchmark::State& state) {
  std::string text = logText();
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 12))
    text.insert(at,
                " gr\xc3\xb6\xc3\x9f"
                "er");
  countDisplayLines(state, text);
}
BENCHMARK(BM_CountDisplayLinesWithUmlauts)->Unit(benchmark::kMillisecond);

// As many lines of Chinese: against BM_CountDisplayLines, the cost of counting a CJK log.
void BM_CountDisplayLinesChinese(benchmark::State& state) {
  static const std::string text = bench::withCrLf(bench::makeChineseLogLines(Lines, 20240501));
  countDisplayLines(state, text);
}
BENCHMARK(BM_CountDisplayLinesChinese)->Unit(benchmark::kMillisecond);

// Shows `text` whole in a view like the window's, as often as the benchmark asks.
void setWholeText(benchmark::State& state, const std::string& text) {
  StandaloneLogView view;
  setUpLikeTheWindow(view);
  for (auto _ : state) {
    state.PauseTiming();
    view.setText({});
    state.ResumeTiming();
    view.setText(text);
    benchmark::DoNotOptimize(view.lineCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_SetWholeText(benchmark::State& state) {
  setWholeText(state, logText());
}
BENCHMARK(BM_SetWholeText)->Unit(benchmark::kMillisecond);

// `text` cut after the last whole line in its first 30 MB.
std::string first30Mb(std::string text) {
  text.resize(text.rfind('\n', std::size_t{30} << 20) + 1);
  return text;
}

// A 30 MB log of Chinese lines against one of ASCII lines, each shown whole.
void BM_SetWholeText30MbAscii(benchmark::State& state) {
  static const std::string text = first30Mb(bench::withCrLf(bench::makeLogLines(220000, 20240501)));
  setWholeText(state, text);
}
BENCHMARK(BM_SetWholeText30MbAscii)->Unit(benchmark::kMillisecond);

void BM_SetWholeText30MbChinese(benchmark::State& state) {
  static const std::string text =
      first30Mb(bench::withCrLf(bench::makeChineseLogLines(340000, 20240501)));
  setWholeText(state, text);
}
BENCHMARK(BM_SetWholeText30MbChinese)->Unit(benchmark::kMillisecond);

// A reload after 1 KB was appended: compare, index and wrap the new lines, scroll, paint.
void BM_AppendAndShow(benchmark::State& state) {
  StandaloneLogView view;
  setUpLikeTheWindow(view);
  const std::string more = bench::withCrLf(bench::makeLogLines(7, 1));
  std::string grown = logText();
  platform::testing::StringFile first(grown, std::size_t{256} << 10);
  view.readLines(first, ~std::uint64_t{0});
  for (auto _ : state) {
    state.PauseTiming();
    grown += more;
    platform::testing::StringFile file(grown, std::size_t{256} << 10);
    state.ResumeTiming();
    view.readLines(file, ~std::uint64_t{0});
    view.scrollLines(view.lineCount() - 1);
    view.viewport()->repaint();
  }
}
BENCHMARK(BM_AppendAndShow)->Unit(benchmark::kMillisecond);

// A rewritten log (every line new) told to a screen reader that had read the text, against the
// same reload with nobody listening: the difference is what telling costs.
void rewriteLog(benchmark::State& state, bool listening) {
  StandaloneLogView view;
  setUpLikeTheWindow(view);
  const auto reader = makeReadable(view);
  // Nobody listens without the sink: Qt's accessibility isn't active here.
  if (listening) {
    LogViewEvents::setEventSink([](QAccessibleEvent* event) {
      if (event->type() == QAccessible::TextUpdated)
        benchmark::DoNotOptimize(static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted());
    });
  }
  const std::string other = bench::withCrLf(bench::makeLogLines(Lines, 20240502));
  bool second = false;
  platform::testing::StringFile first(logText(), std::size_t{256} << 10);
  view.readLines(first, ~std::uint64_t{0});
  for (auto _ : state) {
    state.PauseTiming();
    platform::testing::StringFile file(second ? logText() : other, std::size_t{256} << 10);
    second = !second;
    // The screen reader has read the text.
    benchmark::DoNotOptimize(reader->offsets().count());
    state.ResumeTiming();
    view.readLines(file, ~std::uint64_t{0});
    view.scrollLines(view.lineCount() - 1);
  }
  LogViewEvents::setEventSink(nullptr);
}
void BM_RewriteTold(benchmark::State& state) {
  rewriteLog(state, true);
}
BENCHMARK(BM_RewriteTold)->Unit(benchmark::kMillisecond);
void BM_RewriteUntold(benchmark::State& state) {
  rewriteLog(state, false);
}
BENCHMARK(BM_RewriteUntold)->Unit(benchmark::kMillisecond);

void BM_PaintScreenful(benchmark::State& state) {
  StandaloneLogView view;
  setUpLikeTheWindow(view);
  view.setText(logText());
  view.scrollLines(view.lineCount() / 2);
  for (auto _ : state)
    view.viewport()->repaint();
}
BENCHMARK(BM_PaintScreenful)->Unit(benchmark::kMillisecond);

void BM_LongLines(benchmark::State& state) {
  StandaloneLogView view;
  setUpLikeTheWindow(view);
  const std::string text = bench::makeLongLines(2000, 5000, 7);
  for (auto _ : state) {
    state.PauseTiming();
    view.setText({});
    state.ResumeTiming();
    view.setText(text);
    view.scrollLines(view.lineCount() - 1);
    view.viewport()->repaint();
  }
}
BENCHMARK(BM_LongLines)->Unit(benchmark::kMillisecond);

// 100 million two-digit lines (286 MiB), read once: counting display lines and characters of a
// log of counters, where every line's cost is per-line work and none of it its bytes.
const text::LogText& shortLines() {
  static const text::LogText text = [] {
    constexpr std::size_t ShortLines = 100000000;
    std::string bytes;
    bytes.reserve(3 * ShortLines);
    for (std::size_t line = 0; line < ShortLines; ++line) {
      bytes += static_cast<char>('1' + line % 9);
      bytes += static_cast<char>('0' + line % 10);
      bytes += '\n';
    }
    text::LogText lines;
    platform::testing::StringFile file(bytes, std::size_t{256} << 10);
    lines.readLines(file, {});
    return lines;
  }();
  return text;
}

void BM_CountShortDisplayLines(benchmark::State& state) {
  const text::LogText& text = shortLines();
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    DisplayLineCounter counter;
    counter.reset(windowFont(), 770);
    counter.countRest(text, INT_MAX);
    bytes = counter.memoryUsed();
    benchmark::DoNotOptimize(counter.displayLineCount());
  }
  state.counters["bytes_a_line"] = static_cast<double>(bytes) / text.lineCount();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.bytes().size()));
}
BENCHMARK(BM_CountShortDisplayLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CountShortLineCharacters(benchmark::State& state) {
  const text::LogText& text = shortLines();
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    OffsetCounter offsets(text);
    benchmark::DoNotOptimize(offsets.count());
    bytes = offsets.memoryUsed();
  }
  state.counters["bytes_a_line"] = static_cast<double>(bytes) / text.lineCount();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.bytes().size()));
}
BENCHMARK(BM_CountShortLineCharacters)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
