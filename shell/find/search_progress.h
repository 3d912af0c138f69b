#pragma once

// What a search has found, and how far it has gone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

/// A match found: line `line` from column `begin` to column `end`.
struct FoundMatch {
  std::size_t line = 0;
  int begin = 0;
  int end = 0;
  /// Which match it is of all, 1 for the first in the text (the oldest), once all are counted;
  /// 0 before.
  std::uint64_t number = 0;
  /// It was found only by going round from the other end of the text.
  bool wrapped = false;
  bool operator==(const FoundMatch&) const = default;
};

/// A match as a place in the text's bytes.
struct ByteMatch {
  std::uint64_t at = 0;
  std::size_t length = 0;
  bool operator==(const ByteMatch&) const = default;
};

/// The chunk a search began in, once searched: its matches, and its first and last.
struct StartChunk {
  std::uint64_t count = 0;
  std::optional<ByteMatch> first;
  std::optional<ByteMatch> last;
  bool operator==(const StartChunk&) const = default;
};

/// How far a search has gone, kept as it goes, one chunk at a time: handed to a search of the same
/// bytes for the same query, from the same place the same way, it goes on from there. So a search
/// stopped for a read that found the text as it was needn't begin again.
struct SearchProgress {
  /// Chunks searched, in the search's order.
  std::size_t steps = 0;
  /// The matches in each chunk searched.
  std::vector<std::uint64_t> counts;
  std::uint64_t count = 0;
  std::uint64_t searched = 0;
  /// Matches before the search's start, and at it or before.
  std::uint64_t before = 0;
  std::uint64_t atOrBefore = 0;
  /// The match wanted, once found, and whether by going round.
  std::optional<ByteMatch> found;
  bool wrapped = false;
  std::optional<FoundMatch> match;
  std::optional<StartChunk> start;
  bool operator==(const SearchProgress&) const = default;
};
