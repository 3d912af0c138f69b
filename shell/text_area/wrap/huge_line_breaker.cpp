#include "shell/text_area/wrap/huge_line_breaker.h"

#include <algorithm>
#include <utility>

#include <QString>

#include "shell/text_area/wrap/byte_decoding.h"
#include "shell/text_area/wrap/character_classes.h"
#include "shell/text_area/wrap/display_line_breaker.h"

// A line of common characters is cut anywhere between characters, and its pieces are broken one
// after the other with the breaker kept. A shaped line is cut right after a space a non-blank
// follows, so that no run is cut; the next piece's text begins a little before its runs, where
// the breaking of runs needs to see: at the letter that spaces, digits and punctuation after it
// are measured from, or else at that space, which tells whether a display line may begin after
// it. The line's windows (WrappedLine::PartsPerWindow display lines each) are found in its bytes
// once its display lines are known.

bool HugeLineBreaker::breakLine(std::string_view bytes, WrappedLine& layout, bool windows) {
  layout.windowStarts.clear();
  if (!breakCommonPieces(bytes, layout) && !breakShapedPieces(bytes, layout))
    return false;
  if (windows) {
    std::size_t byte = 0;
    int reached = 0;
    for (std::size_t part = 0; part < layout.starts.size(); part += WrappedLine::PartsPerWindow) {
      advanceToColumn(bytes, layout.starts[part], byte, reached);
      layout.windowStarts.push_back(byte);
    }
  }
  return true;
}

bool HugeLineBreaker::breakCommonPieces(std::string_view bytes, WrappedLine& layout) {
  layout.starts.assign(1, 0);
  DisplayLineBreaker breaker(width_, advances_, &layout.starts);
  QString piece;
  int column = 0;
  char32_t previous = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = characterBoundaryBefore(bytes, at + pieceBytes_);
    piece.truncate(0);
    appendDecodedLogBytes(bytes.substr(at, end - at), piece);
    if (!common_.breakText(piece, column, previous, breaker))
      return false;
    column += static_cast<int>(piece.size());
    at = end;
  }
  layout.length = column;
  layout.shaped = false;
  return true;
}

bool HugeLineBreaker::breakShapedPieces(std::string_view bytes, WrappedLine& layout) {
  const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  // A line without such a space for this long is held whole.
  constexpr std::size_t MaxPieceGrowth = std::size_t{1} << 16;
  layout.starts.assign(1, 0);
  layout.shaped = true;
  layout.rightToLeft = false;
  bool directionKnown = false;
  DisplayLineBreaker breaker(width_, advances_, &layout.starts);
  QString piece;
  std::size_t runsAt = 0;   // where the runs not broken yet begin
  std::size_t pieceAt = 0;  // where the piece's text begins, at or before them
  int pieceColumn = 0;
  qsizetype from = 0;      // where they begin in the piece's text
  qsizetype context = -1;  // in the piece's text
  for (;;) {
    std::size_t cut = n;
    if (n - runsAt > pieceBytes_) {
      cut = runsAt + pieceBytes_;
      const std::size_t last = std::min(n, cut + MaxPieceGrowth);
      while (cut < last && !(p[cut - 1] == ' ' && p[cut] != ' ' && p[cut] != '\t'))
        ++cut;
      if (cut == last && last < n)
        return false;
    }
    piece.truncate(0);
    appendDecodedLogBytes(bytes.substr(pieceAt, cut - pieceAt), piece);
    if (!directionKnown) {
      // The line reads the way its first strong character does, in whichever piece it stands.
      for (qsizetype i = 0; i < piece.size(); ++i) {
        // By code points: the halves of a surrogate pair read as left to right on their own.
        const char32_t c = codePointAt(piece, i);
        if (c > 0xFFFF)
          ++i;
        const QChar::Direction direction = QChar::direction(c);
        if (direction == QChar::DirL || direction == QChar::DirR || direction == QChar::DirAL) {
          directionKnown = true;
          layout.rightToLeft = QStringView(piece).isRightToLeft();
          break;
        }
      }
    }
    shaped_.breakRuns(piece, from, pieceColumn, breaker, context);
    const qsizetype size = piece.size();
    if (cut == n) {
      layout.length = pieceColumn + static_cast<int>(size);
      return true;
    }
    if (context >= 0 && size - context < MaxContext) {
      std::size_t contextAt = 0;
      int reached = 0;
      advanceToColumn(bytes.substr(pieceAt), static_cast<int>(context), contextAt, reached);
      pieceAt += contextAt;
      pieceColumn += static_cast<int>(context);
      from = size - context;
      context = 0;
    } else {
      pieceAt = cut - 1;
      pieceColumn += static_cast<int>(size) - 1;
      from = 1;
      context = -1;
    }
    runsAt = cut;
  }
}
