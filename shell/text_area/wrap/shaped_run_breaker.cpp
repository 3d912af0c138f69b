#include "shell/text_area/wrap/shaped_run_breaker.h"

#include "shell/text_area/wrap/character_classes.h"

// Runs between break opportunities: common ones character by character, others shaped as a whole,
// or cluster by cluster where they are too long or too wide for that. Qt sets spaces, digits and
// punctuation that follow a letter in the font it took for that letter's script, which may not be
// the font common characters are measured in; so after a shaped run they are measured in place, as
// how much wider the text from the run's last letter on gets with them.

void ShapedRunBreaker::breakRuns(QStringView text, qsizetype from, int column,
                                 DisplayLineBreaker& breaker, qsizetype& context) {
  const auto clingsAt = [&](qsizetype i) {
    return column + i > 0 && !splitsPair(text, i) && standsOnPrevious(codePointAt(text, i));
  };
  const auto addCharacter = [&](qsizetype i, bool breakBefore) {
    const QChar c = text[i];
    breaker.add(WrapUnit{column + static_cast<int>(i), advances_.ofCharacterAt(text, i, 0),
                         c == u'\t', isBlank(c.unicode()), breakBefore, clingsAt(i)});
  };
  const auto breaksBefore = [&](qsizetype i) {
    return column + i > 0 && !splitsPair(text, i) &&
           breaksBetween(codePointBefore(text, i), codePointAt(text, i));
  };

  // `context`: the letter, while no letter of another script has come since.
  const qsizetype size = text.size();
  const auto widthInContext = [&](qsizetype begin, qsizetype end) -> std::int64_t {
    const QStringView span = text.mid(context, end - context);
    return widths_.of(span) - widths_.of(span.first(begin - context));
  };
  for (qsizetype begin = from; begin < size;) {
    if (text[begin] == u' ' && context >= 0 && begin - context < MaxContext) {
      qsizetype end = begin;
      while (end < size && text[end] == u' ')
        ++end;
      // Most often right after the letter: then as many spaces as that letter's script has.
      const qsizetype letterLength = unitsAt(text, context);
      const std::int64_t width =
          context + letterLength == begin
              ? (end - begin) * std::int64_t{widths_.spaceAfter(text.mid(context, letterLength))}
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
          width += advances_.ofCharacterAt(text, static_cast<int>(i), 0);
      }
      if (width <= width_) {
        breaker.add(WrapUnit{column + static_cast<int>(begin), width, false, false, breakBefore,
                             clingsAt(begin)});
      } else {
        for (qsizetype i = begin; i < end; ++i)
          addCharacter(i, i == begin && breakBefore);
      }
      if (lastLetter >= 0)
        context = -1;
    } else {
      const QStringView run = text.mid(begin, end - begin);
      const std::int32_t width = run.size() <= MaxShapedRun ? widths_.of(run) : PastAnyEdge;
      if (width <= width_) {
        breaker.add(WrapUnit{column + static_cast<int>(begin), width, false, false, breakBefore,
                             clingsAt(begin)});
      } else {
        forEachCluster(text, begin, end, [&](qsizetype clusterBegin, qsizetype clusterEnd) {
          const QStringView cluster = text.mid(clusterBegin, clusterEnd - clusterBegin);
          breaker.add(WrapUnit{column + static_cast<int>(clusterBegin), widths_.of(cluster), false,
                               false, clusterBegin == begin && breakBefore,
                               clingsAt(clusterBegin)});
        });
      }
      if (lastLetter >= 0)
        context = lastLetter;
    }
    begin = end;
  }
}
