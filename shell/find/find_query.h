#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <QString>

#include "shell/find/byte_matches.h"

// What is typed into the find field, made ready to be looked for in a log's lines as they are
// shown: case counts only when it holds a capital ("smart case"), and a query that can be written
// in ASCII is looked for in the raw bytes, so that the lines that can't hold it are never decoded.

/// A match within one line: its first byte and how many bytes it takes, in the line's raw bytes.
struct ByteSpan {
  std::size_t at = 0;
  std::size_t length = 0;
};

/// A query to find within lines, never across a line break.
class FindQuery {
 public:
  /// `typed` as a query. Nothing matches an empty query, one with a line break, or one holding a
  /// lone surrogate (no line as shown holds one); any other is looked for as it is, also binary
  /// bytes pasted and controls, which match the same controls in a line.
  explicit FindQuery(const QString& typed);

  /// Whether any line could match.
  bool canMatch() const { return canMatch_; }
  bool caseSensitive() const { return caseSensitive_; }
  /// The query as it is compared with a line's text, folded when case doesn't count.
  const QString& compared() const { return compared_; }

  using Found = std::function<void(ByteSpan)>;
  /// Calls `found` for every match in `bytes`, whole lines with their line breaks, in order
  /// (overlapping ones too); spans are offsets into `bytes`.
  void forEachIn(std::string_view bytes, const Found& found) const;

 private:
  /// Calls `found` for every match in `line` (one line without its break, `lineAt` bytes into
  /// what forEachIn was given), through the line decoded as the view shows it.
  void forEachDecoded(std::string_view line, std::size_t lineAt, const Found& found) const;
  /// Calls `found` for every match in `piece` of a line that starts in its first `startsBefore`
  /// bytes (offsets within the piece).
  void forEachDecodedIn(std::string_view piece, std::size_t startsBefore, const Found& found) const;

  /// How many bytes of a line are decoded at a time, at most (and what the query reaches past).
  static constexpr std::size_t DecodedPiece = std::size_t{1} << 20;

  bool canMatch_ = false;
  bool caseSensitive_ = false;
  QString compared_;
  /// The query's bytes when it is ASCII: then it is looked for in the raw bytes.
  std::optional<ByteNeedle> needle_;
  /// For a query beyond ASCII: bytes every line with a match holds, so that only the lines that
  /// hold them are decoded.
  std::optional<ByteNeedle> filter_;
  /// Whether lines holding bytes beyond ASCII must be decoded to find every match: always for a
  /// query beyond ASCII, and for an ASCII one ignoring case that a character beyond ASCII folds to.
  bool decodesNonAsciiLines_ = false;
};
