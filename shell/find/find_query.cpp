#include "shell/find/find_query.h"

#include <algorithm>
#include <string>

#include "shell/find/case_folding.h"
#include "shell/text_area/byte_decoding.h"
#include "shell/text_area/byte_scan.h"

namespace {

bool isLineBreak(char byte) {
  return byte == '\n' || byte == '\r';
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
  // Lines of ASCII bytes alone go as raw bytes (a query beyond ASCII can't be in them); each line
  // that holds a byte beyond ASCII is decoded.
  const std::size_t n = bytes.size();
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
    std::size_t lineEnd = exceptional;
    while (lineEnd < n && !isLineBreak(bytes[lineEnd]))
      ++lineEnd;
    forEachDecoded(bytes.substr(lineBegin, lineEnd - lineBegin), lineBegin, found);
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
