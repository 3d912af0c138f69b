#include "shell/find/text_search.h"

#include <algorithm>
#include <string>
#include <vector>

#include "shell/text_area/byte_decoding.h"

namespace {

/// A match as a place in the text's bytes.
struct Hit {
  std::uint64_t at = 0;
  std::size_t length = 0;
};

/// What one chunk holds, against the byte where the search starts.
struct ChunkTally {
  std::uint64_t count = 0;
  /// Matches that start before the search's start, and at it or before.
  std::uint64_t before = 0;
  std::uint64_t atOrBefore = 0;
  std::optional<Hit> first;
  std::optional<Hit> last;
  std::optional<Hit> lastBefore;
  std::optional<Hit> firstAfter;
};

ChunkTally tallyChunk(const text::LogText& text, const FindQuery& query, std::size_t first,
                      std::size_t end, std::uint64_t from, std::string& buffer,
                      std::uint64_t& searched) {
  const std::string_view bytes = text.linesBytes(first, end, buffer);
  const std::uint64_t base = text.lineStart(first);
  searched += bytes.size();
  ChunkTally tally;
  query.forEachIn(bytes, [&](ByteSpan span) {
    const Hit hit{base + span.at, span.length};
    ++tally.count;
    if (!tally.first)
      tally.first = hit;
    tally.last = hit;
    if (hit.at < from) {
      ++tally.before;
      tally.lastBefore = hit;
    }
    if (hit.at <= from)
      ++tally.atOrBefore;
    else if (!tally.firstAfter)
      tally.firstAfter = hit;
  });
  return tally;
}

/// The byte where `position` is in `text`: columns past a line's end are at its end, and one
/// inside a character (between the halves of a surrogate pair) at its start.
std::uint64_t byteOf(const text::LogText& text, FindPosition position) {
  if (position.line >= text.lineCount())
    return text.size();
  const std::string line = text.fetchLine(position.line);
  const QString decoded = decodeLogBytes(line);
  int column = std::clamp(position.column, 0, static_cast<int>(decoded.size()));
  if (column < decoded.size() && decoded[column].isLowSurrogate())
    --column;
  std::size_t byte = 0;
  int at = 0;
  advanceToColumn(line, column, byte, at);
  return text.lineStart(position.line) + byte;
}

/// The line that holds byte `at`.
std::size_t lineOf(const text::LogText& text, std::uint64_t at) {
  std::size_t low = 0;
  std::size_t high = text.lineCount();  // lineStart(low) <= at < lineStart(high)
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (text.lineStart(middle) <= at)
      low = middle;
    else
      high = middle;
  }
  return low;
}

FoundMatch matchAt(const text::LogText& text, Hit hit, bool wrapped) {
  const std::size_t line = lineOf(text, hit.at);
  const std::string bytes = text.fetchLine(line);
  const auto within = static_cast<std::size_t>(hit.at - text.lineStart(line));
  const std::string_view view(bytes);
  return {line, static_cast<int>(decodeLogBytes(view.substr(0, within)).size()),
          static_cast<int>(decodeLogBytes(view.substr(0, within + hit.length)).size()), 0, wrapped};
}

/// The chunks in the order they are searched: the one holding the start, then on the way the
/// search goes to the end of the text, then round from the other end.
std::vector<std::size_t> chunkOrder(std::size_t chunks, std::size_t start,
                                    FindDirection direction) {
  std::vector<std::size_t> order;
  order.reserve(chunks);
  for (std::size_t step = 0; step < chunks; ++step) {
    order.push_back(direction == FindDirection::Older ? (start + chunks - step) % chunks
                                                      : (start + step) % chunks);
  }
  return order;
}

}  // namespace

SearchTally searchText(const text::LogText& text, const FindQuery& query, FindPosition from,
                       FindDirection direction, const SearchOptions& options) {
  SearchListener* const listener = options.listener;
  const std::atomic<bool>* const stop = options.stop;
  SearchTally tally;
  tally.size = text.size();
  const std::size_t lines = text.lineCount();
  if (lines == 0 || !query.canMatch()) {
    tally.searched = tally.size;
    tally.complete = true;
    if (listener)
      listener->tallied(tally);
    return tally;
  }
  const bool older = direction == FindDirection::Older;
  // Matches start at bytes: one that starts at the start is before the byte after it.
  const std::uint64_t fromByte = byteOf(text, from) + (older && options.fromIncluded ? 1 : 0);
  const std::size_t perChunk =
      options.linesPerChunk > 0 ? options.linesPerChunk : text.linesPerRead();
  const std::size_t chunks = (lines + perChunk - 1) / perChunk;
  const std::size_t startChunk = std::min(from.line, lines - 1) / perChunk;

  std::string buffer;
  std::optional<ChunkTally> startTally;
  std::optional<Hit> found;
  bool wrapped = false;
  std::uint64_t before = 0;
  std::uint64_t atOrBefore = 0;
  for (const std::size_t chunk : chunkOrder(chunks, startChunk, direction)) {
    if (stop && stop->load(std::memory_order_relaxed))
      return tally;
    const std::size_t first = chunk * perChunk;
    const ChunkTally part = tallyChunk(text, query, first, std::min(first + perChunk, lines),
                                       fromByte, buffer, tally.searched);
    tally.count += part.count;
    before += part.before;
    atOrBefore += part.atOrBefore;
    if (chunk == startChunk)
      startTally = part;
    if (!found) {
      // Chunks on the way from the start hold the nearest match; past the text's end the search
      // has gone round.
      const bool onTheWay = older ? chunk <= startChunk : chunk >= startChunk;
      if (onTheWay)
        found = older ? part.lastBefore : part.firstAfter;
      else if ((found = older ? part.last : part.first))
        wrapped = true;
      if (found)
        tally.match = matchAt(text, *found, wrapped);
    }
    if (listener)
      listener->tallied(tally);
  }
  if (!found && startTally && startTally->count > 0) {
    // Round the whole text and back to the chunk it began in: its matches past the start.
    found = older ? startTally->last : startTally->first;
    wrapped = true;
    tally.match = matchAt(text, *found, wrapped);
  }
  if (tally.match) {
    if (older)
      tally.match->number = wrapped ? tally.count : before;
    else
      tally.match->number = wrapped ? 1 : atOrBefore + 1;
  }
  tally.complete = true;
  if (listener)
    listener->tallied(tally);
  return tally;
}
