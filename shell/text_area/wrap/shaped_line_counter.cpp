#include "shell/text_area/wrap/shaped_line_counter.h"

#include <algorithm>

#include "shell/text_area/wrap/byte_decoding.h"
#include "shell/text_area/wrap/character_classes.h"
#include "shell/text_area/wrap/display_line_breaker.h"
#include "shell/text_area/wrap/shaped_run_breaker.h"

// The decisions ShapedRunBreaker takes, for a line whose runs end at blanks only: a run of common
// characters is measured from its bytes, any other is looked up by its bytes. Whatever would need
// the text around it (spaces not right after the letter they follow, digits after a shaped word),
// a run wider than the line, or CJK, which breaks inside runs, sends the line to be laid out.

int ShapedLineCounter::count(std::string_view bytes) {
  const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  DisplayLineBreaker breaker(width_, advances_);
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
      breaker.add(
          WrapUnit{column, count * widths_.spaceAfter(QStringView(letter)), false, true, false});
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
    // A run of common characters, from its bytes, as ShapedRunBreaker measures it.
    std::int64_t width = 0;
    std::int64_t units = 0;
    bool letter = false;
    bool common = true;
    char32_t previous = 0;
    for (std::size_t j = i; j < end;) {
      std::size_t length = 1;
      const std::int32_t advance =
          p[j] < 0x80 ? advances_.ofAscii(p[j]) : common_.advanceAt(p, j, n, length);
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
    if (width > width_)
      return 0;  // broken inside
    // A run of common characters is well-formed UTF-8; any other may begin with a byte that isn't.
    const char32_t first = known != nullptr ? known->first : codePointAt(p, i, n);
    const bool breakBefore = column > 0 && breaksBetween(before, first);
    breaker.add(
        WrapUnit{column, width, false, false, breakBefore, column > 0 && standsOnPrevious(first)});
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
  return shaped ? breaker.lines() : 0;
}

const ShapedLineCounter::KnownRun& ShapedLineCounter::knownRun(std::string_view bytes) {
  return knownRuns_.of(bytes, [&] { return measureRun(bytes); });
}

ShapedLineCounter::KnownRun ShapedLineCounter::measureRun(std::string_view bytes) {
  KnownRun run;
  // As ShapedRunBreaker finds them, from the run decoded.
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
      width += advances_.ofCharacterAt(text, i, 0);
    run.width = static_cast<std::int32_t>(std::min<std::int64_t>(width, PastAnyEdge));
  } else {
    run.width = text.size() <= MaxShapedRun ? widths_.of(text) : PastAnyEdge;
  }
  return run;
}
