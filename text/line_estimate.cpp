#include "text/line_estimate.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "text/line_breaks.h"

namespace text {
namespace {

struct Sample {
  std::uint64_t bytes = 0;
  std::uint64_t lineBreaks = 0;
  bool endsText = false;  // a NUL ends the text within the sample
};

// Counts what the line-break scanner finds, keeping none of it.
struct LineBreakCounter {
  std::uint64_t count = 0;
  void push_back(std::uint64_t) { ++count; }
};

// A CR LF pair split by the sample's end counts twice, which errs on the safe side.
Sample lineBreaksIn(std::string_view bytes) {
  const std::string_view text = untilNul(bytes);
  LineBreakCounter counter;
  appendLineStarts(text, 0, text.size(), true, counter);
  return {
      .bytes = text.size(), .lineBreaks = counter.count, .endsText = text.size() < bytes.size()};
}

}  // namespace

std::uint64_t estimateLineCount(platform::OpenFile& file, std::uint64_t from, std::uint64_t to) {
  if (to <= from)
    return 0;
  const std::uint64_t size = to - from;
  if (size <= 2 * LineSampleBytes) {
    const Sample whole = lineBreaksIn(file.readAt(from, static_cast<std::size_t>(size)));
    return whole.lineBreaks + 1;
  }
  const Sample first = lineBreaksIn(file.readAt(from, LineSampleBytes));
  if (first.endsText)
    return first.lineBreaks + 1;
  const Sample last = lineBreaksIn(file.readAt(to - LineSampleBytes, LineSampleBytes));
  // Line breaks per byte at the denser end; a sample without any is taken to end just after it.
  const auto density = [](const Sample& sample) {
    return static_cast<double>(std::max<std::uint64_t>(sample.lineBreaks, 1)) /
           static_cast<double>(sample.bytes + 1);
  };
  const double denser = last.bytes == 0 ? density(first) : std::max(density(first), density(last));
  return std::min(static_cast<std::uint64_t>(std::ceil(static_cast<double>(size) * denser)), size) +
         1;
}

}  // namespace text
