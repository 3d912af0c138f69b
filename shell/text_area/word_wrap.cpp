#include "shell/text_area/word_wrap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFontMetrics>
#include <QTextLayout>

#include "shell/colours.h"
#include "shell/text_area/byte_decoding.h"
#include "shell/text_area/character_classes.h"

// Lines of ASCII and of the common UTF-8 characters are counted straight from the bytes, with
// advances from tables; only lines with other bytes are decoded. Laying out for painting breaks the
// decoded text with DisplayLineBreaker, which takes the same decisions with the same advances, so
// the lines counted are the lines painted. A line that holds other characters is cut into runs
// between break opportunities; a run of common characters is measured character by character, any
// other run is shaped by Qt as a whole, once for all the times a log repeats it. Such a line is
// counted by laying it out, and each of its display lines is shaped and reordered on its own,
// from the breaks chosen here: the picture can't have another number of rows than the count.

namespace {

/// A piece of a line the breaker places: a character, or a run shaped as a whole, or a cluster of
/// a shaped run too wide for any display line.
struct WrapUnit {
  int begin;             // column where it begins
  std::int64_t advance;  // how far it moves the pen; a tab's depends on where the pen is
  bool tab = false;
  bool blank = false;  // a space or tab: the line may break after it and it may hang past the edge
  bool breakBefore = false;  // a display line may begin here
};

/// Breaks a line into display lines as its units come, and tells where each after the first
/// begins. Keeps only the units since the last break opportunity.
template <typename OnBreak>
class DisplayLineBreaker {
 public:
  DisplayLineBreaker(std::int64_t width, const GlyphAdvances& advances, OnBreak onBreak)
      : width_(width), advances_(advances), onBreak_(onBreak) {}

  void add(const WrapUnit& unit) {
    if (unit.blank) {
      x_ += advanceOf(unit);
      place(unit);
      return;
    }
    if (unit.breakBefore) {
      word_.clear();
      wordStartsLine_ = unitsOnLine_ == 0;
    }
    if (unit.advance > 0 && x_ + unit.advance > width_ && unitsOnLine_ > 0) {
      if (!wordStartsLine_) {
        // Move the word begun at the last break opportunity down to a display line of its own.
        onBreak_(word_.empty() ? unit.begin : word_.front().begin);
        x_ = 0;
        for (const WrapUnit& placed : word_)
          x_ += advanceOf(placed);
        unitsOnLine_ = word_.size();
        wordStartsLine_ = true;
      }
      if (x_ + unit.advance > width_ && unitsOnLine_ > 0) {
        // The word alone is wider than the line: break inside it.
        onBreak_(unit.begin);
        x_ = 0;
        unitsOnLine_ = 0;
        word_.clear();
      }
    }
    x_ += unit.advance;
    place(unit);
  }

 private:
  std::int64_t advanceOf(const WrapUnit& unit) const {
    return unit.tab ? advances_.tabAdvance(x_) : unit.advance;
  }
  void place(const WrapUnit& unit) {
    // Only where the word begins and the pen after it matter, and a tab's advance: untabbed units
    // in a row are kept as one, so a word of any length holds a unit per tab.
    if (!unit.tab && !word_.empty() && !word_.back().tab)
      word_.back().advance += unit.advance;
    else
      word_.push_back(unit);
    ++unitsOnLine_;
  }

  const std::int64_t width_;
  const GlyphAdvances& advances_;
  OnBreak onBreak_;
  std::vector<WrapUnit> word_;  // what stands since the last break opportunity on the display line
  std::size_t unitsOnLine_ = 0;
  bool wordStartsLine_ = true;  // the display line has no break opportunity after its start
  std::int64_t x_ = 0;
};

/// The code point of the well-formed character at `p[at]`, of the `n` bytes at `p`.
char32_t codePointAt(const unsigned char* p, std::size_t at, std::size_t n) {
  return p[at] < 0x80 ? p[at] : utf8CodePoint(p + at, utf8SequenceLength(p + at, p + n));
}

/// The code point at `text[i]`, whole where a surrogate pair begins there.
char32_t codePointAt(QStringView text, qsizetype i) {
  const char16_t c = text[i].unicode();
  if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
    return QChar::surrogateToUcs4(c, text[i + 1].unicode());
  return c;
}

/// The code point that ends just before `text[i]`.
char32_t codePointBefore(QStringView text, qsizetype i) {
  return i >= 2 && text[i - 1].isLowSurrogate() && text[i - 2].isHighSurrogate()
             ? codePointAt(text, i - 2)
             : text[i - 1].unicode();
}

/// No code point below this breaks like an ideograph.
constexpr char32_t FirstIdeographic = 0x2e80;

/// Whether `c` belongs to a script, not to all (as digits, punctuation and spaces do).
bool isLetter(char32_t c) {
  const auto ofScript = [](char32_t codePoint) {
    const QChar::Script script = QChar::script(codePoint);
    return script != QChar::Script_Common && script != QChar::Script_Inherited;
  };
  // Asked for every run of a shaped line: a table for the 16-bit code points, made once.
  static const std::vector<bool> Letters = [&] {
    std::vector<bool> letters(0x10000);
    for (char32_t codePoint = 0; codePoint < 0x10000; ++codePoint)
      letters[codePoint] = ofScript(codePoint);
    return letters;
  }();
  return c < 0x10000 ? Letters[c] : ofScript(c);
}

/// Runs longer than this (in UTF-16 units) are measured cluster by cluster, never shaped whole.
constexpr qsizetype MaxShapedRun = 256;
/// Spaces, digits and punctuation this far from a shaped run's last letter are measured as common
/// characters, one by one.
constexpr qsizetype MaxContext = 64;

/// Whether a run of a shaped line ends between `previous` and `c`, which follows it: where a blank
/// ends it anyway, only between CJK characters.
bool breaksInsideRun(char32_t previous, char32_t c) {
  return (c >= FirstIdeographic || previous >= FirstIdeographic) && breaksBetween(previous, c);
}

/// Where the last letter of `text[begin, end)` begins, -1 when it has none.
qsizetype lastLetterIn(QStringView text, qsizetype begin, qsizetype end) {
  for (qsizetype i = end; i > begin;) {
    --i;
    if (text[i].isLowSurrogate() && i > begin)
      --i;
    if (isLetter(codePointAt(text, i)))
      return i;
  }
  return -1;
}

/// How much of display line `part` of a shaped line Qt lays out: all but the blanks that end it.
int shapedLength(const LineLayout& layout, int part) {
  const QStringView text = layout.partText(part);
  qsizetype end = text.size();
  while (end > 0 && isBlank(text[end - 1].unicode()))
    --end;
  return static_cast<int>(end);
}

/// Where `bytes` may be cut near `at`, at or before it: not inside a well-formed UTF-8 sequence.
/// One can't begin at a continuation byte, so where one begins the decoder takes it whole.
std::size_t characterBoundaryBefore(std::string_view bytes, std::size_t at) {
  const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  if (at >= n)
    return n;
  for (std::size_t lead = at; lead > 0 && at - lead < 3;) {
    --lead;
    if (static_cast<std::size_t>(utf8SequenceLength(p + lead, p + n)) > at - lead)
      return lead;
  }
  return at;
}

/// Moves `byte` on through `bytes` until `column` (UTF-16 units decoded from them) reaches
/// `target`, which must be where a character begins.
void advanceToColumn(std::string_view bytes, int target, std::size_t& byte, int& column) {
  const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  while (column < target) {
    std::uint64_t eight;
    if (target - column >= 8 && n - byte >= 8 &&
        (std::memcpy(&eight, p + byte, 8), (eight & 0x8080808080808080ULL) == 0)) {
      byte += 8;
      column += 8;
      continue;
    }
    const int sequence = p[byte] < 0x80 ? 1 : utf8SequenceLength(p + byte, p + n);
    column += sequence == 4 ? 2 : 1;  // a malformed byte stands for one character
    byte += sequence > 0 ? static_cast<std::size_t>(sequence) : 1;
  }
}

}  // namespace

QStringView LineLayout::partText(int part) const {
  const int begin = partBegin(part);
  const int size = partEnd(part) - begin;
  if (windowStarts.empty())
    return QStringView(text).mid(begin, size);
  const int window = part / PartsPerWindow;
  auto known = windows.find(window);
  if (known == windows.end()) {
    // A screenful takes a window or two; paging through the line must not keep them all.
    constexpr std::size_t MaxWindows = 8;
    if (windows.size() >= MaxWindows)
      windows.clear();
    const std::string_view line = bytes();
    const std::size_t from = windowStarts[window];
    const std::size_t to = static_cast<std::size_t>(window) + 1 < windowStarts.size()
                               ? windowStarts[window + 1]
                               : line.size();
    QString decoded;
    appendDecodedLogBytes(line.substr(from, to - from), decoded);
    known = windows.emplace(window, std::move(decoded)).first;
  }
  return QStringView(known->second).mid(begin - partBegin(window * PartsPerWindow), size);
}

QFont measuredFont(const QFont& font) {
  QFont measured = font;
  measured.setKerning(false);
  return measured;
}

WordWrap::WordWrap(const QFont& font, int width)
    : widthFixed_(std::int64_t{std::clamp(width, 1, MaxWidth)} * 64),
      font_(measuredFont(font)),
      ascent_(QFontMetrics(font).ascent()),
      advances_(font),
      shapedWidths_(font_),
      commonAdvances_(TableEnd - 0x80, Unmeasured) {
  for (int byte = 0; byte < 256; ++byte)
    scanAdvance_[byte] = byte == '\t' || byte >= 0x80 ? PastAnyEdge : advances_.ofAscii(byte);
}

int WordWrap::displayLines(std::string_view bytes) {
  if (const int lines = countCommonLine(bytes); lines > 0)
    return lines;
  if (const int lines = countShapedLine(bytes); lines > 0)
    return lines;
  // Laid out without the parts painting needs, in a buffer used again for every line.
  counted_.text.truncate(0);
  if (bytes.size() > hugeLine_ && breakHugeLine(bytes, counted_, false))
    return counted_.partCount();
  decodeAndBreak(bytes, counted_);
  const int lines = counted_.partCount();
  if (counted_.text.capacity() > static_cast<qsizetype>(hugeLine_))
    counted_.text = QString();  // a huge shaped line must not stay held after it is counted
  return lines;
}

int WordWrap::countCommonLine(std::string_view bytes) {
  // The same decisions as wrapUnits, taken only where the pen passes the edge: in between, a
  // tight loop just adds advances. Tabs and non-ASCII bytes have an advance that always passes
  // the edge, so the loop stops at them too, and they are measured one by one.
  const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const std::int64_t width = widthFixed_;
  int lines = 1;
  std::size_t start = 0;  // first byte of the current display line
  std::size_t i = 0;
  std::int64_t x = 0;
  for (;;) {
    while (i < n && x + scanAdvance_[p[i]] <= width)
      x += scanAdvance_[p[i++]];
    if (i == n)
      return lines;

    const unsigned char c = p[i];
    if (c == '\t') {
      x += advances_.tabAdvance(x);
      ++i;
      continue;
    }
    std::size_t length = 1;
    const std::int32_t advance = c < 0x80 ? advances_.ofAscii(c) : commonAdvance(p, i, n, length);
    if (advance < 0)
      return 0;
    // Blanks hang past the edge; nothing breaks before a character that takes no room or before
    // the first one of a display line.
    if (c == ' ' || advance == 0 || i == start || x + advance <= width) {
      x += advance;
      i += length;
      continue;
    }
    // The last break opportunity of the display line, found from its end.
    std::size_t wordStart = i;
    char32_t after = codePointAt(p, i, n);
    while (wordStart > start) {
      std::size_t before = wordStart - 1;
      while ((p[before] & 0xc0) == 0x80)
        --before;
      const char32_t previous = codePointAt(p, before, n);
      if (breaksBetween(previous, after))
        break;
      after = previous;
      wordStart = before;
    }
    if (wordStart > start) {
      // The word begun at the last break opportunity moves down to a display line of its own.
      ++lines;
      start = wordStart;
      x = 0;
      // The word may hold blanks that CJK punctuation after them keeps to it.
      for (std::size_t j = start; j < i;) {
        std::size_t unitLength = 1;
        x += p[j] == '\t'  ? advances_.tabAdvance(x)
             : p[j] < 0x80 ? advances_.ofAscii(p[j])
                           : commonAdvance(p, j, n, unitLength);
        j += unitLength;
      }
    }
    if (x + advance > width && i > start) {
      // The word alone is wider than the line: break inside it.
      ++lines;
      start = i;
      x = 0;
    }
    x += advance;
    i += length;
  }
}

int WordWrap::countShapedLine(std::string_view bytes) {
  // The decisions breakShapedRuns takes, for a line whose runs end at blanks only: a run of common
  // characters is measured from its bytes, any other is looked up by its bytes. Whatever would
  // need the text around it (spaces not right after the letter they follow, digits after a shaped
  // word), a run wider than the line, or CJK, which breaks inside runs, sends the line to be
  // laid out.
  const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  int lines = 1;
  DisplayLineBreaker breaker(widthFixed_, advances_, [&lines](int) { ++lines; });
  int column = 0;
  bool shaped = false;
  // The letter spaces, digits and punctuation are measured after, and how far back it begins.
  char32_t contextLetter = 0;
  std::int64_t sinceContext = -1;  // -1: none
  std::int64_t contextLetterUnits = 0;
  char32_t before = 0;  // the blank before the run, 0 at the line's start
  const auto moveOn = [&](std::int64_t units) {
    column += static_cast<int>(units);
    if (sinceContext >= 0)
      sinceContext = sinceContext + units < MaxContext ? sinceContext + units : -1;
  };
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c == ' ' && sinceContext >= 0) {
      std::size_t end = i;
      while (end < n && p[end] == ' ')
        ++end;
      if (sinceContext != contextLetterUnits)
        return 0;  // measured with the text since the letter
      const auto letter = QChar::fromUcs4(contextLetter);
      const auto count = static_cast<std::int64_t>(end - i);
      breaker.add(WrapUnit{column, count * shapedWidths_.spaceAfter(QStringView(letter)), false,
                           true, false});
      moveOn(count);
      before = ' ';
      i = end;
      continue;
    }
    if (c == ' ' || c == '\t') {
      breaker.add(WrapUnit{column, c == '\t' ? advances_.tabAdvance(0) : advances_.ofAscii(c),
                           c == '\t', true, false});
      moveOn(1);
      before = c;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && p[end] != ' ' && p[end] != '\t')
      ++end;
    // A run of common characters, from its bytes, as breakShapedRuns measures it.
    std::int64_t width = 0;
    std::int64_t units = 0;
    bool letter = false;
    bool common = true;
    char32_t previous = 0;
    for (std::size_t j = i; j < end;) {
      std::size_t length = 1;
      const std::int32_t advance =
          p[j] < 0x80 ? advances_.ofAscii(p[j]) : commonAdvance(p, j, n, length);
      if (advance < 0) {
        common = false;
        break;
      }
      const char32_t codePoint = codePointAt(p, j, n);
      if (j > i && breaksInsideRun(previous, codePoint))
        return 0;  // CJK: the run ends inside
      previous = codePoint;
      letter = letter || isLetter(codePoint);
      width += advance;
      units += codePoint >= 0x10000 ? 2 : 1;
      j += length;
    }
    const KnownRun* known = nullptr;
    if (!common) {
      known = &knownRun(bytes.substr(i, end - i));
      if (known->laidOut)
        return 0;
      shaped = shaped || !known->common;
      width = known->width;
      units = known->units;
      letter = known->letter != 0;
      common = known->common;
    }
    if (common && !letter && sinceContext >= 0)
      return 0;  // measured after the letter before it
    if (width > widthFixed_)
      return 0;  // broken inside
    // A run of common characters is well-formed UTF-8; any other may begin with a byte that isn't.
    const char32_t first = known != nullptr ? known->first : codePointAt(p, i, n);
    const bool breakBefore = column > 0 && breaksBetween(before, first);
    breaker.add(WrapUnit{column, width, false, false, breakBefore});
    if (!common && letter) {
      // Spaces, digits and punctuation after it are measured after its last letter.
      column += static_cast<int>(units);
      contextLetter = known->letter;
      contextLetterUnits = contextLetter >= 0x10000 ? 2 : 1;
      sinceContext = known->unitsFromLetter < MaxContext ? known->unitsFromLetter : -1;
    } else {
      moveOn(units);
      if (letter)
        sinceContext = -1;
    }
    i = end;
  }
  return shaped ? lines : 0;
}

const WordWrap::KnownRun& WordWrap::knownRun(std::string_view bytes) {
  return knownRuns_.of(bytes, [&] { return measureRun(bytes); });
}

WordWrap::KnownRun WordWrap::measureRun(std::string_view bytes) {
  KnownRun run;
  // As breakShapedRuns finds them, from the run decoded.
  runText_.truncate(0);
  appendDecodedLogBytes(bytes, runText_);
  const QStringView text(runText_);
  run.units = static_cast<std::int32_t>(text.size());
  run.first = codePointAt(text, 0);
  run.common = true;
  char32_t previous = 0;
  for (qsizetype i = 0; i < text.size();) {
    const char32_t c = codePointAt(text, i);
    if (i > 0 && breaksInsideRun(previous, c))
      run.laidOut = true;
    if (!isCommonCharacter(c))
      run.common = false;
    previous = c;
    i += c >= 0x10000 ? 2 : 1;
  }
  if (const qsizetype letter = lastLetterIn(text, 0, text.size()); letter >= 0) {
    run.letter = codePointAt(text, letter);
    run.unitsFromLetter = static_cast<std::int32_t>(text.size() - letter);
  }
  if (run.common) {
    std::int64_t width = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
      width += advanceAt(text, i, 0);
    run.width = static_cast<std::int32_t>(std::min<std::int64_t>(width, PastAnyEdge));
  } else {
    run.width = text.size() <= MaxShapedRun ? shapedWidths_.of(text) : PastAnyEdge;
  }
  return run;
}

std::int32_t WordWrap::commonAdvance(const unsigned char* p, std::size_t i, std::size_t n,
                                     std::size_t& length) {
  // Malformed bytes decode to Windows-1252 letters, which the decoded line's own check catches.
  const int sequence = utf8SequenceLength(p + i, p + n);
  if (sequence == 0)
    return -1;
  const char32_t codePoint = utf8CodePoint(p + i, sequence);
  length = static_cast<std::size_t>(sequence);
  return commonAdvanceOf(codePoint);
}

std::int32_t WordWrap::commonAdvanceOf(char32_t codePoint) {
  if (codePoint >= TableEnd)
    return isCommonCharacter(codePoint) ? advances_.of(codePoint) : -1;
  std::int32_t& advance = commonAdvances_[codePoint - 0x80];
  if (advance == Unmeasured)
    advance = isCommonCharacter(codePoint) ? advances_.of(codePoint) : -1;
  return advance;
}

LineLayout WordWrap::layOut(std::string_view bytes, std::function<std::string_view()> source) {
  LineLayout layout;
  if (bytes.size() > hugeLine_) {
    if (breakHugeLine(bytes, layout, true)) {
      layout.bytes = source ? std::move(source) : [bytes] { return bytes; };
      return layout;
    }
    layout = LineLayout{};
  }
  decodeAndBreak(bytes, layout);
  layout.rightToLeft = layout.shaped && layout.text.isRightToLeft();
  return layout;
}

void WordWrap::decodeAndBreak(std::string_view bytes, LineLayout& layout) {
  appendDecodedLogBytes(bytes, layout.text);
  layout.length = static_cast<int>(layout.text.size());
  breakLine(layout);
}

bool WordWrap::breakHugeLine(std::string_view bytes, LineLayout& layout, bool windows) {
  layout.windowStarts.clear();
  if (!breakCommonPieces(bytes, layout) && !breakShapedPieces(bytes, layout))
    return false;
  if (windows) {
    std::size_t byte = 0;
    int reached = 0;
    for (std::size_t part = 0; part < layout.starts.size(); part += LineLayout::PartsPerWindow) {
      advanceToColumn(bytes, layout.starts[part], byte, reached);
      layout.windowStarts.push_back(byte);
    }
  }
  return true;
}

bool WordWrap::breakCommonPieces(std::string_view bytes, LineLayout& layout) {
  // The same decisions as breakLine for a line of common characters, on pieces of the line decoded
  // one after the other, so that it is never held as UTF-16 whole.
  layout.starts.assign(1, 0);
  DisplayLineBreaker breaker(widthFixed_, advances_,
                             [&](int column) { layout.starts.push_back(column); });
  QString piece;
  int column = 0;
  char32_t previous = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = characterBoundaryBefore(bytes, at + pieceBytes_);
    piece.truncate(0);
    appendDecodedLogBytes(bytes.substr(at, end - at), piece);
    if (!breakCommonCharacters(piece, column, previous, breaker))
      return false;
    column += static_cast<int>(piece.size());
    at = end;
  }
  layout.length = column;
  layout.shaped = false;
  return true;
}

bool WordWrap::breakShapedPieces(std::string_view bytes, LineLayout& layout) {
  // The same runs as breakLine's for a shaped line, on pieces that end right after a space a
  // non-blank follows, so that no run is cut. The next piece's text begins a little before its
  // runs: at the letter that spaces, digits and punctuation after it are measured from, or else
  // at that space, which tells whether a display line may begin after it.
  const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  // A line without such a space for this long is held whole.
  constexpr std::size_t MaxPieceGrowth = std::size_t{1} << 16;
  layout.starts.assign(1, 0);
  layout.shaped = true;
  layout.rightToLeft = false;
  bool directionKnown = false;
  DisplayLineBreaker breaker(widthFixed_, advances_,
                             [&](int column) { layout.starts.push_back(column); });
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
    breakShapedRuns(piece, from, pieceColumn, breaker, context);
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

void WordWrap::breakLine(LineLayout& layout) {
  // Character by character while the characters are common; from the start again, run by run, once
  // another one comes.
  const auto breakAnew = [&](const auto& breakWith) {
    layout.starts.assign(1, 0);
    DisplayLineBreaker breaker(widthFixed_, advances_,
                               [&](int column) { layout.starts.push_back(column); });
    return breakWith(breaker);
  };
  layout.shaped = !breakAnew([&](auto& breaker) {
    char32_t previous = 0;
    return breakCommonCharacters(layout.text, 0, previous, breaker);
  });
  if (layout.shaped) {
    breakAnew([&](auto& breaker) {
      qsizetype context = -1;
      breakShapedRuns(layout.text, 0, 0, breaker, context);
      return true;
    });
  }
}

template <typename Breaker>
bool WordWrap::breakCommonCharacters(QStringView text, int column, char32_t& previous,
                                     Breaker& breaker) {
  for (qsizetype i = 0; i < text.size(); ++i, ++column) {
    const char32_t c = codePointAt(text, i);
    if (!isCommonCharacter(c))
      return false;
    const char16_t unit = text[i].unicode();
    breaker.add(WrapUnit{column, advanceAt(text, i, 0), unit == u'\t', isBlank(unit),
                         column > 0 && breaksBetween(previous, c)});
    if (c >= 0x10000) {
      // The second half of the pair: it takes no room, and nothing breaks before it.
      breaker.add(WrapUnit{++column, 0});
      ++i;
    }
    previous = c;
  }
  return true;
}

template <typename Breaker>
void WordWrap::breakShapedRuns(QStringView text, qsizetype from, int column, Breaker& breaker,
                               qsizetype& context) {
  const auto addCharacter = [&](qsizetype i, bool breakBefore) {
    const QChar c = text[i];
    breaker.add(WrapUnit{column + static_cast<int>(i), advanceAt(text, i, 0), c == u'\t',
                         isBlank(c.unicode()), breakBefore});
  };
  const auto breaksBefore = [&](qsizetype i) {
    return column + i > 0 && !text[i].isLowSurrogate() &&
           breaksBetween(codePointBefore(text, i), codePointAt(text, i));
  };

  // Runs between break opportunities: common ones character by character as above, others shaped
  // as a whole, or cluster by cluster where they are too long or too wide for that. Qt sets spaces,
  // digits and punctuation that follow a letter in the font it took for that letter's script, which
  // may not be the font common characters are measured in; so after a shaped run they are measured
  // in place, as how much wider the text from the run's last letter on gets with them.
  // `context`: that letter, while no letter of another script has come since.
  const qsizetype size = text.size();
  const auto widthInContext = [&](qsizetype begin, qsizetype end) -> std::int64_t {
    const QStringView span = text.mid(context, end - context);
    return shapedWidths_.of(span) - shapedWidths_.of(span.first(begin - context));
  };
  for (qsizetype begin = from; begin < size;) {
    if (text[begin] == u' ' && context >= 0 && begin - context < MaxContext) {
      qsizetype end = begin;
      while (end < size && text[end] == u' ')
        ++end;
      // Most often right after the letter: then as many spaces as that letter's script has.
      const qsizetype letterLength = text[context].isHighSurrogate() ? 2 : 1;
      const std::int64_t width =
          context + letterLength == begin
              ? (end - begin) *
                    std::int64_t{shapedWidths_.spaceAfter(text.mid(context, letterLength))}
              : widthInContext(begin, end);
      breaker.add(WrapUnit{column + static_cast<int>(begin), width, false, true, false});
      begin = end;
      continue;
    }
    if (isBlank(text[begin].unicode())) {
      addCharacter(begin, false);
      ++begin;
      continue;
    }
    bool common = true;
    qsizetype end = begin;
    char32_t previous = 0;
    while (end < size && !isBlank(text[end].unicode())) {
      const char32_t c = codePointAt(text, end);
      if (end > begin && breaksInsideRun(previous, c))
        break;
      if (common && !isCommonCharacter(c))
        common = false;
      previous = c;
      end += c >= 0x10000 ? 2 : 1;
    }
    const qsizetype lastLetter = lastLetterIn(text, begin, end);
    bool breakBefore = breaksBefore(begin);
    if (common) {
      // As one unit where it fits on a display line: nothing may break inside it then.
      std::int64_t width = 0;
      if (lastLetter < 0 && context >= 0 && end - context < MaxContext) {
        // Measured after the letter, so it must stay on the letter's display line: Qt shapes
        // each display line alone, and at the start of one it would take the common font.
        width = widthInContext(begin, end);
        breakBefore = false;
      } else {
        for (qsizetype i = begin; i < end; ++i)
          width += advanceAt(text, static_cast<int>(i), 0);
      }
      if (width <= widthFixed_) {
        breaker.add(WrapUnit{column + static_cast<int>(begin), width, false, false, breakBefore});
      } else {
        for (qsizetype i = begin; i < end; ++i)
          addCharacter(i, i == begin && breakBefore);
      }
      if (lastLetter >= 0)
        context = -1;
    } else {
      const QStringView run = text.mid(begin, end - begin);
      const std::int32_t width = run.size() <= MaxShapedRun ? shapedWidths_.of(run) : PastAnyEdge;
      if (width <= widthFixed_) {
        breaker.add(WrapUnit{column + static_cast<int>(begin), width, false, false, breakBefore});
      } else {
        forEachCluster(text, begin, end, [&](qsizetype clusterBegin, qsizetype clusterEnd) {
          const QStringView cluster = text.mid(clusterBegin, clusterEnd - clusterBegin);
          breaker.add(WrapUnit{column + static_cast<int>(clusterBegin), shapedWidths_.of(cluster),
                               false, false, clusterBegin == begin && breakBefore});
        });
      }
      if (lastLetter >= 0)
        context = lastLetter;
    }
    begin = end;
  }
}

const QTextLayout& WordWrap::shapedPart(const LineLayout& layout, int part) {
  if (const auto known = layout.shapedParts.find(part); known != layout.shapedParts.end())
    return *known->second;
  // A screenful of display lines is a few dozen; paging through a huge line must not keep them all.
  constexpr std::size_t MaxParts = 512;
  if (layout.shapedParts.size() >= MaxParts)
    layout.shapedParts.clear();
  // Controls are laid out as their pictures, in their own colour. Blanks that end a display line
  // hang past its edge: left out, so that they can't push a line that reads right to left past it.
  QString shown = layout.partText(part).first(shapedLength(layout, part)).toString();
  QList<QTextLayout::FormatRange> controls;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (!isPicturedControl(shown[i].unicode()))
      continue;
    shown[i] = controlPicture(shown[i].unicode());
    QTextLayout::FormatRange range{static_cast<int>(i), 1, {}};
    range.format.setForeground(colours::ControlPicture);
    controls.push_back(range);
  }
  auto shaped = std::make_shared<QTextLayout>(shown, font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(static_cast<qreal>(advances_.tabAdvance(0)) / 64);
  // Every display line reads in the direction of its line, whatever it begins with.
  option.setTextDirection(layout.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  shaped->setTextOption(option);
  shaped->setFormats(controls);
  shaped->setCacheEnabled(true);
  shaped->beginLayout();
  QTextLine line = shaped->createLine();
  line.setLineWidth(static_cast<qreal>(widthFixed_) / 64);
  // On the font's baseline, whatever fallback font a glyph came from.
  line.setPosition(QPointF(0, ascent_ - line.ascent()));
  shaped->endLayout();
  return *layout.shapedParts.emplace(part, std::move(shaped)).first->second;
}

std::int32_t WordWrap::advanceAt(QStringView text, qsizetype index, std::int64_t x) {
  const char16_t c = text[index].unicode();
  if (c < 128)
    return c == '\t' ? advances_.tabAdvance(x) : advances_.ofAscii(static_cast<unsigned char>(c));
  if (QChar::isHighSurrogate(c) && index + 1 < text.size() &&
      QChar::isLowSurrogate(text[index + 1].unicode()))
    return advances_.of(QChar::surrogateToUcs4(c, text[index + 1].unicode()));
  if (QChar::isLowSurrogate(c) && index > 0 && QChar::isHighSurrogate(text[index - 1].unicode()))
    return 0;
  return advances_.of(c);
}

std::int64_t WordWrap::xOf(const LineLayout& layout, int part, int column) {
  const int begin = layout.partBegin(part);
  if (layout.shaped) {
    const int at = std::clamp(column - begin, 0, shapedLength(layout, part));
    return std::llround(shapedPart(layout, part).lineAt(0).cursorToX(at) * 64);
  }
  const QStringView text = layout.partText(part);
  const qsizetype end = std::clamp<qsizetype>(column - begin, 0, text.size());
  std::int64_t x = 0;
  for (qsizetype i = 0; i < end; ++i)
    x += advanceAt(text, i, x);
  return x;
}

int WordWrap::columnAt(const LineLayout& layout, int part, std::int64_t x) {
  const int begin = layout.partBegin(part);
  const int end = layout.partEnd(part);
  if (layout.shaped) {
    // The place drawn nearest to `x`, the first of those drawn as near, both in the 1/64 px xOf
    // gives. Where runs of both directions meet, one pen position stands for several places (a
    // display line's start among them), and Qt's own hit testing may even answer with a place
    // drawn far from it.
    const QTextLayout& shaped = shapedPart(layout, part);
    const QTextLine line = shaped.lineAt(0);
    const auto distanceOf = [&](int place) {
      return std::abs(std::llround(line.cursorToX(place) * 64) - x);
    };
    const int length = shapedLength(layout, part);
    int at = 0;
    std::int64_t nearest = distanceOf(0);
    for (int place = 1; place <= length && nearest > 0; ++place) {
      const std::int64_t distance = distanceOf(place);
      if (distance < nearest && shaped.isValidCursorPosition(place)) {
        at = place;
        nearest = distance;
      }
    }
    // Past the drawn text: after the blanks that end the display line too. They are drawn at the
    // end of the text, so a pen position right there takes the first place, as above.
    return at == length && nearest > 0 ? end : begin + at;
  }
  const QStringView text = layout.partText(part);
  std::int64_t pen = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const std::int32_t advance = advanceAt(text, i, pen);
    // The first place drawn at `x` or past it, or before it when `x` is nearer to its left half:
    // of places drawn at one spot (before characters that take no room), the first; never
    // between the halves of a surrogate pair.
    const bool insidePair = i > 0 && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate();
    if (!insidePair && (x <= pen || x < pen + advance / 2))
      return begin + static_cast<int>(i);
    pen += advance;
  }
  // Past the text of a display line that wraps: stay on it, before the next display line.
  return end;
}

int WordWrap::nextColumn(const LineLayout& layout, int column, int direction) {
  if (layout.shaped && layout.windowStarts.empty())
    return static_cast<int>(clusterStep(layout.text, column, direction));
  if (layout.shaped) {
    // A huge line: clusters don't reach across display lines, so the one that holds the place
    // (or, stepping back from its start, the one before) has the step.
    int part = layout.partOf(column);
    if (direction < 0 && part > 0 && column == layout.partBegin(part))
      --part;
    return layout.partBegin(part) +
           static_cast<int>(
               clusterStep(layout.partText(part), column - layout.partBegin(part), direction));
  }
  const int size = layout.length;
  int next = std::clamp(column + direction, 0, size);
  // Never stop between the halves of a surrogate pair.
  if (next > 0 && next < size && layout.at(next).isLowSurrogate())
    next += direction;
  return next;
}
