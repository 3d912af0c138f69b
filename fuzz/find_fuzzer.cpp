// Any text and any query: the search must count what a plain scan of the decoded lines finds, and
// from any place, either way, find the match that scan's list puts there, however the text is cut
// into chunks and its long lines into windows. The query is taken as log bytes (so umlauts, CJK and
// Windows-1252 come in), or as raw UTF-16 units, lone surrogates and all.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QString>

#include "shell/find/testing/reference_search.h"
#include "shell/find/text_search.h"
#include "shell/text_area/wrap/byte_decoding.h"
#include "text/log_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  QString query;
  if (input.ConsumeBool()) {
    query = decodeLogBytes(input.ConsumeRandomLengthString(24));
  } else {
    for (int units = input.ConsumeIntegralInRange(0, 8); units > 0; --units)
      query += QChar(input.ConsumeIntegral<char16_t>());
  }
  const std::size_t linesPerChunk = input.ConsumeIntegralInRange<std::size_t>(1, 8);
  const std::size_t windowBytes = input.ConsumeIntegralInRange<std::size_t>(1, 64);
  const std::size_t line = input.ConsumeIntegralInRange<std::size_t>(0, 64);
  const int column = input.ConsumeIntegralInRange(0, 64);
  const FindDirection direction = input.ConsumeBool() ? FindDirection::Older : FindDirection::Newer;
  const bool fromIncluded = direction == FindDirection::Older && input.ConsumeBool();
  text::LogText text;
  text.assign(input.ConsumeRemainingBytesAsString());

  const std::vector<ReferenceMatch> matches = referenceSearch(text, query);
  const FindPosition from{line, column};
  const SearchTally tally = searchText(
      text, FindQuery(query), from, direction,
      {.linesPerChunk = linesPerChunk, .windowBytes = windowBytes, .fromIncluded = fromIncluded});
  if (!tally.complete || tally.count != matches.size()) {
    std::fprintf(stderr, "counted %llu, the scan %zu\n",
                 static_cast<unsigned long long>(tally.count), matches.size());
    std::abort();
  }
  // A place past a line's end or inside a pair of surrogates stands where the search puts it.
  FindPosition placed = from;
  if (from.line < text.lineCount()) {
    const QString shown = decodedLine(text, from.line);
    placed.column = std::min(from.column, static_cast<int>(shown.size()));
    if (placed.column < shown.size() && shown[placed.column].isLowSurrogate())
      --placed.column;
  }
  if (tally.match != referenceMatchFrom(matches, placed, direction, fromIncluded)) {
    std::fprintf(stderr, "another match than the scan's\n");
    std::abort();
  }
  return 0;
}
