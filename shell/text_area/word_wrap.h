#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QFont>
#include <QString>

#include "shell/text_area/glyph_advances.h"
#include "shell/text_area/run_table.h"
#include "shell/text_area/shaped_widths.h"

class QTextLayout;

/// One text line laid out for painting: its characters (controls as they are, not as their
/// pictures) and where each of its display lines begins (starts.front() is 0).
struct LineLayout {
  /// Display lines a huge line decodes at a time.
  static constexpr int PartsPerWindow = 64;

  /// The line's characters; empty for a huge line, whose characters are decoded a window of
  /// display lines at a time, from `bytes`, when they are asked for.
  QString text;
  std::vector<int> starts;
  /// How many UTF-16 units the whole line has.
  int length = 0;
  /// Whether the line holds characters Qt must shape or reorder (right-to-left, joined or
  /// clustered scripts, emoji sequences). Each of its display lines is then set by Qt on its own,
  /// from the breaks the word wrap chose: see WordWrap::shapedPart.
  bool shaped = false;
  /// Whether the line reads right to left (its first strong character does).
  bool rightToLeft = false;
  /// Qt's layouts of the display lines of a shaped line painted or hit lately, by display line.
  mutable std::unordered_map<int, std::shared_ptr<QTextLayout>> shapedParts;

  /// A huge line's bytes, asked for whenever a window is decoded: they may have moved since.
  std::function<std::string_view()> bytes;
  /// For a huge line, where display line k * PartsPerWindow begins in bytes(), for each k; empty
  /// for a line held in `text`.
  std::vector<std::size_t> windowStarts;
  /// The windows of a huge line decoded lately, by k.
  mutable std::unordered_map<int, QString> windows;

  int partCount() const { return static_cast<int>(starts.size()); }
  int partBegin(int part) const { return starts[part]; }
  int partEnd(int part) const { return part + 1 < partCount() ? starts[part + 1] : length; }
  /// The display line that holds `column`; where the line wraps belongs to the later one.
  int partOf(int column) const {
    return static_cast<int>(std::upper_bound(starts.begin() + 1, starts.end(), column) -
                            starts.begin()) -
           1;
  }
  /// The characters of display line `part`; good until another display line's are asked for.
  QStringView partText(int part) const;
  /// The UTF-16 unit at `column`.
  QChar at(int column) const {
    const int part = partOf(column);
    return partText(part)[column - partBegin(part)];
  }
};

/// The font shaped text is measured and drawn in: without kerning, so a display line drawn is as
/// wide as its runs measured one by one.
QFont measuredFont(const QFont& font);

/// Our word wrap at one font and width. A display line breaks at the last break opportunity that
/// lets the next word fit: after a space or tab (unless CJK closing punctuation follows), and
/// before or after a CJK character (an ideograph, kana, Hangul syllable or fullwidth form) unless
/// closing punctuation or a nonstarter (small kana, the prolonged sound mark) follows or opening
/// punctuation precedes; a word wider than the width breaks where it reaches the edge, between
/// grapheme clusters; spaces at the end of a display line may stand past the edge. Counting and
/// laying out use the same code, so the lines counted are the lines painted. Bytes are decoded
/// with decodeLogBytes, and controls measured as their pictures. Common characters (see
/// character_classes.h) are measured one by one; a word that holds others is shaped by Qt as a
/// whole and its width remembered, and the display lines of such a line are shaped one by one.
class WordWrap {
 public:
  /// `width` in pixels; at least one character stands on every display line.
  WordWrap(const QFont& font, int width);

  /// How many display lines the line `bytes` takes.
  int displayLines(std::string_view bytes);
  /// The same, counted from the bytes without decoding them, for lines of ASCII and of the
  /// common characters below; 0 for other lines.
  int countCommonLine(std::string_view bytes);
  /// The same for a shaped line of runs between spaces and tabs, each looked up by its bytes
  /// once it has been met; 0 for a line that must be laid out to be counted (one without shaped
  /// characters, one where a run must be measured in its context or broken, or with CJK).
  int countShapedLine(std::string_view bytes);
  /// The line `bytes` decoded and broken into display lines. A huge line keeps only where its
  /// display lines begin, and decodes its characters from `bytes` when they are asked for: the
  /// view given here by default, which must then outlive the layout.
  LineLayout layOut(std::string_view bytes, std::function<std::string_view()> source = {});
  /// Lines of more bytes than this are huge, and they are decoded about `pieceBytes` at a time
  /// (for tests; 1 MiB and 256 KiB by default).
  void setHugeLine(std::size_t bytes, std::size_t pieceBytes) {
    hugeLine_ = bytes;
    pieceBytes_ = std::max<std::size_t>(pieceBytes, 4);
  }

  /// How far the character at `index` of `text` moves the pen from `x` (1/64 px): tabs go to
  /// the next stop, the second half of a surrogate pair takes nothing.
  std::int32_t advanceAt(QStringView text, qsizetype index, std::int64_t x);
  /// Pen position (1/64 px from the display line's left) before `column` of display line `part`.
  std::int64_t xOf(const LineLayout& layout, int part, int column);
  /// The column of display line `part` nearest to pen position `x` (1/64 px).
  int columnAt(const LineLayout& layout, int part, std::int64_t x);
  /// The column one step (a whole character or cluster) before (`direction` -1) or after (1)
  /// `column` of `layout`, kept within the line.
  static int nextColumn(const LineLayout& layout, int column, int direction);
  /// Qt's layout of display line `part` of a shaped line: one QTextLine at y 0 whose baseline is
  /// the font's, made on first use and kept with `layout` while few are asked for.
  const QTextLayout& shapedPart(const LineLayout& layout, int part);

  /// Takes over the advances and widths `other` measured (in the same font), so that text it
  /// has met is not measured again.
  void takeMeasuresOf(const WordWrap& other) {
    advances_.takeMeasuresOf(other.advances_);
    commonAdvances_ = other.commonAdvances_;
    shapedWidths_.takeMeasuresOf(other.shapedWidths_);
  }

  /// The width lines wrap at (1/64 px), and the advances they are measured with.
  std::int64_t widthFixed() const { return widthFixed_; }
  const GlyphAdvances& advances() const { return advances_; }

 private:
  /// Advances of code points below this are kept in a table, measured on first use.
  static constexpr char32_t TableEnd = 0x10000;
  /// A table entry not measured yet.
  static constexpr std::int32_t Unmeasured = -2;
  /// Wider than any text area; keeps every advance sum far from overflowing.
  static constexpr int MaxWidth = 1 << 20;
  /// An advance that takes the pen past the edge of any line.
  static constexpr std::int32_t PastAnyEdge = 1 << 30;

  /// The UTF-8 sequence at `p[i]` (of `n` bytes) when countCommonLine knows it: sets `length`
  /// and returns its advance; returns -1 for others and for malformed bytes.
  std::int32_t commonAdvance(const unsigned char* p, std::size_t i, std::size_t n,
                             std::size_t& length);
  /// The advance of a common code point of 128 and up, -1 for one that isn't common.
  std::int32_t commonAdvanceOf(char32_t codePoint);
  /// Decodes `bytes` into `layout.text` (empty before) and finds where its display lines begin.
  void decodeAndBreak(std::string_view bytes, LineLayout& layout);
  /// For a huge line: finds where its display lines begin, decoding `bytes` a piece at a time,
  /// and where its windows begin when `windows` is set. False, with `layout` to be made again,
  /// for a shaped line that can't be cut into pieces between its runs.
  bool breakHugeLine(std::string_view bytes, LineLayout& layout, bool windows);
  /// breakHugeLine for a line of common characters; false for one that holds others.
  bool breakCommonPieces(std::string_view bytes, LineLayout& layout);
  /// breakHugeLine for a shaped line; false where it finds no place to cut it.
  bool breakShapedPieces(std::string_view bytes, LineLayout& layout);
  /// The runs of a shaped line's `text` from `from` on, `text` beginning at `column`, handed to
  /// `breaker`; `context` as breakLine keeps it, an index into `text`.
  template <typename Breaker>
  void breakShapedRuns(QStringView text, qsizetype from, int column, Breaker& breaker,
                       qsizetype& context);
  /// Finds where the display lines of `layout.text` begin, and whether it is shaped.
  void breakLine(LineLayout& layout);
  /// Hands the characters of `text`, which begins at `column` after `previous`, to `breaker`
  /// one by one, while they are common; false at the first that isn't.
  template <typename Breaker>
  bool breakCommonCharacters(QStringView text, int column, char32_t& previous, Breaker& breaker);

  std::int64_t widthFixed_;
  QFont font_;
  int ascent_ = 0;
  GlyphAdvances advances_;
  ShapedWidths shapedWidths_;
  /// ASCII advances for counting; tabs and bytes of 128 and up take PastAnyEdge.
  std::array<std::int32_t, 256> scanAdvance_{};
  /// Advances of the code points below TableEnd, from 128 on: Unmeasured until first met, -1 for
  /// those that aren't common.
  std::vector<std::int32_t> commonAdvances_;
  /// What counting from the bytes needs to know of a run of a shaped line that isn't counted
  /// character by character, as breakLine would place it.
  struct KnownRun {
    std::int32_t width = 0;            // as placed where nothing before it changes that
    std::int32_t units = 0;            // UTF-16 units
    char32_t first = 0;                // its first character
    char32_t letter = 0;               // its last letter, 0 for none
    std::int32_t unitsFromLetter = 0;  // from where that letter begins to the run's end
    bool common = false;
    bool laidOut = false;  // counting it needs the line laid out
  };
  /// The run `bytes` of a shaped line, measured on first use.
  const KnownRun& knownRun(std::string_view bytes);
  KnownRun measureRun(std::string_view bytes);
  /// Known runs by their bytes, 16,384 of them at most.
  RunTable<char, KnownRun> knownRuns_{std::size_t{1} << 14, std::size_t{1} << 21};
  QString runText_;
  /// Lines counted by laying them out are laid out here.
  LineLayout counted_;
  std::size_t hugeLine_ = std::size_t{1} << 20;
  std::size_t pieceBytes_ = std::size_t{1} << 18;
};
