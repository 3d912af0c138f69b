#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "shell/find/find_query.h"
#include "shell/find/search_progress.h"
#include "text/log_text.h"

// A search goes through a log's lines in chunks of about a MiB, as linesBytes gives them: first
// the chunk that holds where it starts, then on the way it goes, then round from the other end.
// So the match wanted is known after the first chunks and told at once, while the count of all
// matches fills in until every chunk is done. A match is a place in the bytes until it is told:
// only the match told is decoded, to give its columns.

/// A place in a text as the view names it: before UTF-16 column `column` of line `line`.
struct FindPosition {
  std::size_t line = 0;
  int column = 0;
  auto operator<=>(const FindPosition&) const = default;
};

/// Which way a search goes from where it starts. The newest line is the last: older lines are
/// above it, towards line 0, and within a line the match to the left is the older.
enum class FindDirection { Older, Newer };

/// What a complete search counted, chunk by chunk in the order of the lines: a text that then
/// changes only from some line on keeps the counts of the chunks wholly before it.
struct ChunkCounts {
  /// Lines to a chunk: chunk `i` is lines [i * linesPerChunk, (i + 1) * linesPerChunk).
  std::size_t linesPerChunk = 0;
  /// The matches in each chunk, from the first.
  std::vector<std::uint64_t> counts;
  bool operator==(const ChunkCounts&) const = default;
};

/// What a search found so far.
struct SearchTally {
  /// The match wanted, once it is known; none when the text holds none.
  std::optional<FoundMatch> match;
  /// Matches counted so far, overlapping ones too.
  std::uint64_t count = 0;
  /// Bytes of the text looked through so far, of `size`.
  std::uint64_t searched = 0;
  std::uint64_t size = 0;
  /// Every chunk has been looked through: `match` and `count` are final.
  bool complete = false;
  /// Once complete: the count of each chunk.
  ChunkCounts chunks;
};

/// Told what a search finds as it goes, on the search's thread.
class SearchListener {
 public:
  virtual ~SearchListener() = default;
  /// After each chunk, and once more when the search is complete.
  virtual void tallied(const SearchTally& tally) = 0;
};

/// How many chunks ahead of the one it searches a search asks the file to read: a text left in the
/// file is searched from the disk at the disk's speed, going older too, which the system's own
/// read ahead doesn't follow.
constexpr std::size_t ChunksReadAhead = 4;

/// How a search goes about it.
struct SearchOptions {
  /// Told as the search goes; none for nobody.
  SearchListener* listener = nullptr;
  /// Set from another thread to end the search before its next chunk.
  const std::atomic<bool>* stop = nullptr;
  /// Lines to a chunk; 0 for what the text reads at a time (LogText::linesPerRead).
  std::size_t linesPerChunk = 0;
  /// Bytes of a huge line searched at a time; 0 for 4 MiB.
  std::size_t windowBytes = 0;
  /// Going older, a match that starts right at the start is the nearest: so a search made again
  /// from the match shown finds it again while it is there.
  bool fromIncluded = false;
  /// Kept up to date as the search goes (searchText only); one with chunks searched already is
  /// gone on from. None for a search from its first chunk, kept nowhere.
  SearchProgress* progress = nullptr;
};

/// Searches `text` for `query` from `from` on the way `direction` says: the match wanted is the
/// nearest that starts before `from` (going older) or after it (going newer), else, going round
/// once, the newest or the oldest of all. Tells the listener as it goes and ends early,
/// incomplete, once told to stop. Throws text::FileChanged when the bytes of a stored text are no
/// longer in the file; nothing told before is then to be trusted.
SearchTally searchText(const text::LogText& text, const FindQuery& query, FindPosition from,
                       FindDirection direction, const SearchOptions& options = {});

/// Counts the matches of `query` in `text`, which differs from the text `kept` was counted in (by
/// a complete search) only from line `firstLine` on: keeps the counts of the chunks wholly before
/// that line and searches the rest, chunked as `kept` was. Finds no match; tells, stops and
/// throws as searchText does.
SearchTally countFrom(const text::LogText& text, const FindQuery& query, const ChunkCounts& kept,
                      std::size_t firstLine, const SearchOptions& options = {});
