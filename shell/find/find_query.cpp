#include "shell/find/find_query.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "shell/find/case_folding.h"
#include "shell/text_area/wrap/byte_decoding.h"
#include "shell/text_area/wrap/byte_scan.h"

namespace {

bool isLineBreak(char byte) {
  return byte == '\n' || byte == '\r';
}

/// Where the line that holds byte `from` of `bytes` ends: at its line break, or at the end.
std::size_t lineEndFrom(std::string_view bytes, std::size_t from) {
  const char* const begin = bytes.data() + from;
  const std::size_t left = bytes.size() - from;
  const auto* const lf = static_cast<const char*>(std::memchr(begin, '\n', left));
  const std::size_t beforeLf = lf ? static_cast<std::size_t>(lf - begin) : left;
  const auto* const cr = static_cast<const char*>(std::memchr(begin, '\r', beforeLf));
  return from + (cr ? static_cast<std::size_t>(cr - begin) : beforeLf);
}

bool holdsLoneSurrogate(const QString& text) {
  for (qsizetype at = 0; at < text.size(); ++at) {
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
      ++at;
    else if (text[at].isSurrogate())
      return true;
  }
  return false;
}

bool isAscii(const QString& text) {
  for (const QChar unit : text) {
    if (unit.unicode() >= 0x80)
      return false;
  }
  return true;
}

/// Whether `unit` is of a script without case that no Windows-1252 byte stands for (CJK, kana,
/// Hangul and their punctuation): it shows in a line only where its own UTF-8 bytes are.
bool isCaselessBeyondLatin(char16_t unit) {
  return (unit >= 0x2E80 && unit <= 0xD7FF) || (unit >= 0xF900 && unit <= 0xFAFF);
}

/// The longest run of `text` whose characters all pass `fits`.
QString longestRun(const QString& text, const std::function<bool(QChar)>& fits) {
  qsizetype best = 0;
  qsizetype bestLength = 0;
  for (qsizetype at = 0; at < text.size();) {
    qsizetype end = at;
    while (end < text.size() && fits(text[end]))
      ++end;
    if (end - at > bestLength) {
      best = at;
      bestLength = end - at;
    }
    at = end + 1;
  }
  return text.mid(best, bestLength);
}

/// Bytes that every line holding a match of `compared` (a query beyond ASCII, folded unless case
/// counts) must hold, to tell the lines worth decoding: its longest ASCII run (none when case
/// doesn't count and the run holds a letter a character beyond ASCII folds to), else its longest
/// run of CJK characters and the like, as UTF-8.
std::optional<ByteNeedle> filterFor(const QString& compared, bool caseSensitive) {
  const QString ascii = longestRun(compared, [](QChar unit) { return unit.unicode() < 0x80; });
  if (!ascii.isEmpty() && (caseSensitive || !case_folding::foldsFromBeyondAscii(ascii)))
    return ByteNeedle(ascii.toStdString(), !caseSensitive);
  const QString caseless =
      longestRun(compared, [](QChar unit) { return isCaselessBeyondLatin(unit.unicode()); });
  if (!caseless.isEmpty())
    return ByteNeedle(caseless.toStdString(), false);
  return std::nullopt;
}

}  // namespace

FindQuery::FindQuery(const QString& typed)
    : canMatch_(!typed.isEmpty() && !typed.contains(u'\n') && !typed.contains(u'\r') &&
                !holdsLoneSurrogate(typed)),
      caseSensitive_(case_folding::holdsCapital(typed)),
      compared_(caseSensitive_ ? typed : case_folding::folded(typed)) {
  if (!canMatch_)
    return;
  if (isAscii(compared_)) {
    needle_.emplace(compared_.toStdString(), !caseSensitive_);
    decodesNonAsciiLines_ = !caseSensitive_ && case_folding::foldsFromBeyondAscii(compared_);
  } else {
    decodesNonAsciiLines_ = true;
    filter_ = filterFor(compared_, caseSensitive_);
  }
}

void FindQuery::forEachIn(std::string_view bytes, const Found& found) const {
  if (!canMatch_)
    return;
  const auto raw = [&](std::size_t from, std::size_t to) {
    if (!needle_)
      return;
    const std::string_view part = bytes.substr(from, to - from);
    for (std::size_t at = needle_->next(part, 0); at != part.size();
         at = needle_->next(part, at + 1))
      found({from + at, needle_->size()});
  };
  if (!decodesNonAsciiLines_) {
    raw(0, bytes.size());
    return;
  }
  const std::size_t n = bytes.size();
  // Lines of ASCII bytes alone go as raw bytes (a query beyond ASCII can't be in them); each line
  // that holds a byte beyond ASCII, and the filter's bytes if there is a filter, is decoded.
  std::size_t at = 0;
  while (at < n) {
    const std::size_t exceptional = byte_scan::nextExceptional(bytes, at, false);
    if (exceptional == n) {
      raw(at, n);
      return;
    }
    std::size_t lineBegin = exceptional;
    while (lineBegin > at && !isLineBreak(bytes[lineBegin - 1]))
      --lineBegin;
    raw(at, lineBegin);
    const std::size_t lineEnd = lineEndFrom(bytes, exceptional);
    const std::string_view line = bytes.substr(lineBegin, lineEnd - lineBegin);
    // Only a line that holds the filter's bytes can hold a match.
    if (!filter_ || filter_->next(line, 0) != line.size())
      forEachDecoded(line, lineBegin, found);
    at = lineEnd;
  }
}

void FindQuery::forEachDecoded(std::string_view line, std::size_t lineAt,
                               const Found& found) const {
  // A huge line is decoded a piece at a time, never whole: each piece reaches far enough past
  // its end (four bytes a UTF-16 unit of the query at most) for a match that starts in it.
  const std::size_t reach = 4 * static_cast<std::size_t>(compared_.size()) + 4;
  for (std::size_t begin = 0; begin < line.size();) {
    const std::size_t end =
        line.size() - begin <= DecodedPiece
            ? line.size()
            : std::max(characterBoundaryBefore(line, begin + DecodedPiece), begin + 1);
    const std::size_t past =
        end == line.size() ? end
                           : characterBoundaryBefore(line, std::min(line.size(), end + reach));
    forEachDecodedIn(line.substr(begin, std::max(past, end) - begin), end - begin,
                     [&](ByteSpan span) {
                       found({lineAt + begin + span.at, span.length});
                     });
    begin = end;
  }
}

void FindQuery::forEachDecodedIn(std::string_view piece, std::size_t startsBefore,
                                 const Found& found) const {
  QString text = decodeLogBytes(piece);
  if (!caseSensitive_)
    text = case_folding::folded(text);
  std::size_t byte = 0;
  int column = 0;
  for (qsizetype match = text.indexOf(compared_); match >= 0;
       match = text.indexOf(compared_, match + 1)) {
    advanceToColumn(piece, static_cast<int>(match), byte, column);
    if (byte >= startsBefore)
      return;
    std::size_t endByte = byte;
    int endColumn = column;
    advanceToColumn(piece, static_cast<int>(match + compared_.size()), endByte, endColumn);
    found({byte, endByte - byte});
  }
}
