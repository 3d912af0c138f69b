#include "shell/text_area/wrap/word_wrap.h"

#include <QFontMetrics>

#include "shell/text_area/wrap/byte_decoding.h"
#include "shell/text_area/wrap/display_line_breaker.h"
#include "shell/text_area/wrap/huge_line_breaker.h"

// The word wrap chooses among its parts. A line is counted from its bytes where it can be: by
// CommonLineBreaker for common characters, by ShapedLineCounter for shaped runs between blanks;
// else it is decoded and broken, character by character while the characters are common, run by
// run (ShapedRunBreaker) once another one comes, and a huge line a piece at a time
// (HugeLineBreaker). All of them hand their units to DisplayLineBreaker, which takes the same
// decisions for all, so the lines counted are the lines painted. LineGeometry answers where things
// stand on the display lines laid out.

namespace {

/// Wider than any text area; keeps every advance sum far from overflowing.
constexpr int MaxWidth = 1 << 20;

}  // namespace

WordWrap::WordWrap(const QFont& font, int width)
    : widthFixed_(std::int64_t{std::clamp(width, 1, MaxWidth)} * 64),
      advances_(font),
      shapedWidths_(measuredFont(font), advances_.controlBoxes()),
      common_(advances_, widthFixed_),
      shapedRuns_(advances_, shapedWidths_, widthFixed_),
      shapedCounter_(advances_, shapedWidths_, common_, widthFixed_),
      geometry_(measuredFont(font), QFontMetrics(font).ascent(), advances_, widthFixed_) {}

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

WrappedLine WordWrap::layOut(std::string_view bytes, WrappedLine::ByteSource source) {
  WrappedLine layout;
  if (bytes.size() > hugeLine_) {
    if (breakHugeLine(bytes, layout, true)) {
      layout.byteLength = bytes.size();
      layout.bytes = source ? std::move(source) : [bytes](std::size_t from, std::size_t to) {
        return std::string(bytes.substr(from, to - from));
      };
      return layout;
    }
    layout = WrappedLine{};
  }
  decodeAndBreak(bytes, layout);
  layout.rightToLeft = layout.shaped && layout.text.isRightToLeft();
  return layout;
}

void WordWrap::decodeAndBreak(std::string_view bytes, WrappedLine& layout) {
  appendDecodedLogBytes(bytes, layout.text);
  layout.length = static_cast<int>(layout.text.size());
  breakLine(layout);
}

bool WordWrap::breakHugeLine(std::string_view bytes, WrappedLine& layout, bool windows) {
  return HugeLineBreaker(advances_, common_, shapedRuns_, widthFixed_, pieceBytes_)
      .breakLine(bytes, layout, windows);
}

void WordWrap::breakLine(WrappedLine& layout) {
  // Character by character while the characters are common; from the start again, run by run, once
  // another one comes.
  layout.starts.assign(1, 0);
  {
    DisplayLineBreaker breaker(widthFixed_, advances_, &layout.starts);
    char32_t previous = 0;
    layout.shaped = !common_.breakText(layout.text, 0, previous, breaker);
  }
  if (layout.shaped) {
    layout.starts.assign(1, 0);
    DisplayLineBreaker breaker(widthFixed_, advances_, &layout.starts);
    qsizetype context = -1;
    shapedRuns_.breakRuns(layout.text, 0, 0, breaker, context);
  }
}
