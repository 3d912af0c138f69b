#include "shell/find/text_search.h"

#include <algorithm>
#include <string>
#include <vector>

#include "shell/find/line_windows.h"
#include "shell/find/search_progress.h"
#include "shell/text_area/wrap/byte_decoding.h"

namespace {

/// How many bytes of a huge line are read and searched at a time.
constexpr std::size_t WindowBytes = std::size_t{4} << 20;

/// What one chunk holds, against the byte where the search starts.
struct ChunkTally {
  std::uint64_t count = 0;
  /// Matches that start before the search's start, and at it or before.
  std::uint64_t before = 0;
  std::uint64_t atOrBefore = 0;
  std::optional<ByteMatch> first;
  std::optional<ByteMatch> last;
  std::optional<ByteMatch> lastBefore;
  std::optional<ByteMatch> firstAfter;

  void add(ByteMatch hit, std::uint64_t from) {
    ++count;
    if (!first)
      first = hit;
    last = hit;
    if (hit.at < from) {
      ++before;
      lastBefore = hit;
    }
    if (hit.at <= from)
      ++atOrBefore;
    else if (!firstAfter)
      firstAfter = hit;
  }
};

/// Searches one chunk of lines. A chunk of more than `window` bytes (its lines are huge) goes a
/// line at a time, and each line of more than `window` bytes a window of them at a time, read as
/// it is searched: the memory a search takes doesn't grow with the lines. A window reaches past
/// its end as far as a match that starts in it can, and ends where a character does. Returns
/// early, with part of the chunk, once `stop` is set.
class ChunkSearch {
 public:
  ChunkSearch(const text::LogText& text, const FindQuery& query, std::uint64_t from,
              std::size_t window, const std::atomic<bool>* stop)
      : text_(text),
        query_(query),
        from_(from),
        window_(window),
        reach_(4 * static_cast<std::size_t>(query.compared().size()) + 4),
        stop_(stop) {}

  ChunkTally tally(std::size_t first, std::size_t end, std::uint64_t& searched) {
    ChunkTally tally;
    if (startOf(end) - startOf(first) <= window_) {
      lines(first, end, tally, searched);
      return tally;
    }
    std::size_t group = first;
    for (std::size_t line = first; line < end; ++line) {
      if (stopped())
        return tally;
      if (startOf(line + 1) - startOf(line) > window_) {
        lines(group, line, tally, searched);
        longLine(line, tally, searched);
        group = line + 1;
      } else if (startOf(line + 1) - startOf(group) > window_) {
        lines(group, line + 1, tally, searched);
        group = line + 1;
      }
    }
    lines(group, end, tally, searched);
    return tally;
  }

 private:
  std::uint64_t startOf(std::size_t line) const {
    return line < text_.lineCount() ? text_.lineStart(line) : text_.size();
  }
  bool stopped() const { return ::stopped(stop_); }

  void lines(std::size_t first, std::size_t end, ChunkTally& tally, std::uint64_t& searched) {
    if (first == end)
      return;
    const std::string_view bytes = text_.linesBytes(first, end, buffer_);
    const std::uint64_t base = startOf(first);
    searched += bytes.size();
    query_.forEachIn(bytes, [&](ByteSpan span) {
      tally.add({base + span.at, span.length}, from_);
    });
  }

  void longLine(std::size_t line, ChunkTally& tally, std::uint64_t& searched) {
    const std::uint64_t stop = startOf(line + 1);
    for (std::uint64_t at = startOf(line); at < stop && !stopped();) {
      const auto length =
          static_cast<std::size_t>(std::min<std::uint64_t>(stop - at, window_ + reach_));
      buffer_.clear();
      text_.fetchBytes(at, length, buffer_);
      const std::size_t step = at + length == stop ? length : windowEnd(buffer_, window_);
      query_.forEachIn(buffer_, [&](ByteSpan span) {
        if (span.at < step)
          tally.add({at + span.at, span.length}, from_);
      });
      searched += step;
      at += step;
    }
  }

  const text::LogText& text_;
  const FindQuery& query_;
  const std::uint64_t from_;
  const std::size_t window_;
  const std::size_t reach_;
  const std::atomic<bool>* const stop_;
  std::string buffer_;
};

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

/// The match at `hit` in columns, or none once told to stop: a match far into a huge line takes
/// the line up to it counted through.
std::optional<FoundMatch> matchAt(const text::LogText& text, ByteMatch hit, bool wrapped,
                                  std::size_t window, const std::atomic<bool>* stop) {
  const std::size_t line = lineOf(text, hit.at);
  const std::optional<int> begin = columnsBetween(text, text.lineStart(line), hit.at, window, stop);
  if (!begin)
    return std::nullopt;
  const std::optional<int> length = columnsBetween(text, hit.at, hit.at + hit.length, window, stop);
  if (!length)
    return std::nullopt;
  return FoundMatch{line, *begin, *begin + *length, 0, wrapped};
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

/// Asks for chunk `chunk` to be read meanwhile, if there is one.
void willSearch(const text::LogText& text, std::size_t chunk, std::size_t perChunk) {
  const std::size_t first = chunk * perChunk;
  if (first >= text.lineCount())
    return;
  const std::size_t end = first + perChunk;
  const std::uint64_t start = text.lineStart(first);
  text.willFetch(start, (end < text.lineCount() ? text.lineStart(end) : text.size()) - start);
}

std::size_t chunkLines(const text::LogText& text, const SearchOptions& options) {
  return options.linesPerChunk > 0 ? options.linesPerChunk : text.linesPerRead();
}

SearchTally completed(SearchTally& tally, SearchListener* listener) {
  tally.complete = true;
  if (listener)
    listener->tallied(tally);
  return tally;
}

/// An empty text, or a query that can't match: every chunk counts none.
SearchTally nothingToFind(SearchTally& tally, std::size_t perChunk, std::size_t chunks,
                          SearchListener* listener) {
  tally.searched = tally.size;
  tally.chunks = {perChunk, std::vector<std::uint64_t>(chunks, 0)};
  return completed(tally, listener);
}

}  // namespace

SearchTally searchText(const text::LogText& text, const FindQuery& query, FindPosition from,
                       FindDirection direction, const SearchOptions& options) {
  SearchListener* const listener = options.listener;
  const std::atomic<bool>* const stop = options.stop;
  SearchTally tally;
  tally.size = text.size();
  const std::size_t lines = text.lineCount();
  const std::size_t perChunk = chunkLines(text, options);
  const std::size_t chunks = (lines + perChunk - 1) / perChunk;
  if (lines == 0 || !query.canMatch())
    return nothingToFind(tally, perChunk, chunks, listener);
  const bool older = direction == FindDirection::Older;
  const std::size_t window = options.windowBytes > 0 ? options.windowBytes : WindowBytes;
  const std::optional<std::uint64_t> startByte =
      byteOfColumn(text, from.line, from.column, window, stop);
  if (!startByte)
    return tally;
  // Matches start at bytes: one that starts at the start is before the byte after it.
  const std::uint64_t fromByte = *startByte + (older && options.fromIncluded ? 1 : 0);
  const std::size_t startChunk = std::min(from.line, lines - 1) / perChunk;

  // Where an earlier search stopped, else from the first chunk. Each chunk's finds are added to
  // the progress only once it is searched whole and its match, if it holds the one wanted, known.
  SearchProgress own;
  SearchProgress& progress = options.progress ? *options.progress : own;
  if (progress.counts.size() != chunks || progress.steps > chunks) {
    progress = SearchProgress{};
    progress.counts.assign(chunks, 0);
  }
  std::vector<std::uint64_t>& counts = progress.counts;
  tally.count = progress.count;
  tally.searched = progress.searched;
  tally.match = progress.match;
  std::optional<ByteMatch> found = progress.found;
  bool wrapped = progress.wrapped;
  std::uint64_t before = progress.before;
  std::uint64_t atOrBefore = progress.atOrBefore;
  std::optional<StartChunk> startTally = progress.start;

  ChunkSearch chunkSearch(text, query, fromByte, window, stop);
  const std::vector<std::size_t> order = chunkOrder(chunks, startChunk, direction);
  for (std::size_t step = progress.steps; step < order.size(); ++step) {
    const std::size_t chunk = order[step];
    if (stopped(stop))
      return tally;
    if (step + ChunksReadAhead < order.size())
      willSearch(text, order[step + ChunksReadAhead], perChunk);
    const std::size_t first = chunk * perChunk;
    std::uint64_t searched = tally.searched;
    const ChunkTally part = chunkSearch.tally(first, std::min(first + perChunk, lines), searched);
    if (stopped(stop))
      return tally;
    tally.count += part.count;
    tally.searched = searched;
    before += part.before;
    atOrBefore += part.atOrBefore;
    if (chunk == startChunk)
      startTally = StartChunk{part.count, part.first, part.last};
    if (!found) {
      // Chunks on the way from the start hold the nearest match; past the text's end the search
      // has gone round.
      const bool onTheWay = older ? chunk <= startChunk : chunk >= startChunk;
      if (onTheWay)
        found = older ? part.lastBefore : part.firstAfter;
      else if ((found = older ? part.last : part.first))
        wrapped = true;
      if (found && !(tally.match = matchAt(text, *found, wrapped, window, stop)))
        return tally;
    }
    counts[chunk] = part.count;
    progress.steps = step + 1;
    progress.count = tally.count;
    progress.searched = tally.searched;
    progress.match = tally.match;
    progress.found = found;
    progress.wrapped = wrapped;
    progress.before = before;
    progress.atOrBefore = atOrBefore;
    progress.start = startTally;
    if (listener)
      listener->tallied(tally);
  }
  if (!found && startTally && startTally->count > 0) {
    // Round the whole text and back to the chunk it began in: its matches past the start.
    found = older ? startTally->last : startTally->first;
    wrapped = true;
    if (!(tally.match = matchAt(text, *found, wrapped, window, stop)))
      return tally;
  }
  if (tally.match) {
    if (older)
      tally.match->number = wrapped ? tally.count : before;
    else
      tally.match->number = wrapped ? 1 : atOrBefore + 1;
  }
  tally.chunks = {perChunk, counts};
  return completed(tally, listener);
}

SearchTally countFrom(const text::LogText& text, const FindQuery& query, const ChunkCounts& kept,
                      std::size_t firstLine, const SearchOptions& options) {
  SearchListener* const listener = options.listener;
  const std::atomic<bool>* const stop = options.stop;
  SearchTally tally;
  tally.size = text.size();
  const std::size_t lines = text.lineCount();
  const std::size_t perChunk = std::max<std::size_t>(kept.linesPerChunk, 1);
  const std::size_t chunks = (lines + perChunk - 1) / perChunk;
  if (lines == 0 || !query.canMatch())
    return nothingToFind(tally, perChunk, chunks, listener);
  // A chunk that holds line firstLine may have changed: only those wholly before it are kept.
  const std::size_t keep = std::min({firstLine / perChunk, kept.counts.size(), chunks});
  std::vector<std::uint64_t> counts(kept.counts.begin(),
                                    kept.counts.begin() + static_cast<std::ptrdiff_t>(keep));
  for (const std::uint64_t count : counts)
    tally.count += count;
  tally.searched = keep * perChunk < lines ? text.lineStart(keep * perChunk) : tally.size;
  ChunkSearch chunkSearch(text, query, 0,
                          options.windowBytes > 0 ? options.windowBytes : WindowBytes, stop);
  for (std::size_t chunk = keep; chunk < chunks; ++chunk) {
    if (stopped(stop))
      return tally;
    willSearch(text, chunk + ChunksReadAhead, perChunk);
    const std::size_t first = chunk * perChunk;
    const ChunkTally part =
        chunkSearch.tally(first, std::min(first + perChunk, lines), tally.searched);
    if (stopped(stop))
      return tally;
    tally.count += part.count;
    counts.push_back(part.count);
    if (listener)
      listener->tallied(tally);
  }
  tally.chunks = {perChunk, std::move(counts)};
  return completed(tally, listener);
}
