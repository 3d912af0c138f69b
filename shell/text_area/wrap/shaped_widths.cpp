#include "shell/text_area/wrap/shaped_widths.h"

#include <algorithm>
#include <cmath>

#include <QString>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include "shell/text_area/wrap/byte_decoding.h"
#include "shell/text_area/wrap/character_classes.h"
#include "shell/text_area/wrap/glyph_advances.h"

namespace {

/// Distinct runs remembered at most, and UTF-16 units of their texts; past either the cache starts
/// over, so a log of ever new words (ids, hashes) costs a shaping each but no more memory.
constexpr std::size_t MaxRuns = 1 << 14;
constexpr std::size_t MaxKeyUnits = std::size_t{1} << 20;

/// Clusters are found in pieces of about this many UTF-16 units, so a run of any length costs
/// memory in proportion to the piece, not to the run.
constexpr qsizetype ClusterPiece = 4096;

/// Whether a grapheme cluster can't end just before `text[at]`: inside a surrogate pair, before a
/// mark or after a joiner.
bool joinsThePrevious(QStringView text, qsizetype at) {
  const QChar c = text[at];
  return splitsPair(text, at) || c.isMark() || text[at - 1].unicode() == 0x200d ||
         (c.isHighSurrogate() && QChar::category(codePointAt(text, at)) == QChar::Symbol_Modifier);
}

/// Whether Qt finds the clusters of `c`'s script by that script's own rules: the Indic scripts,
/// Thai, Tibetan, Myanmar and Khmer.
bool clusteredByItsScript(char32_t c) {
  const QChar::Script script = QChar::script(c);
  return (script >= QChar::Script_Devanagari && script <= QChar::Script_Thai) ||
         script == QChar::Script_Tibetan || script == QChar::Script_Myanmar ||
         script == QChar::Script_Khmer;
}

/// Hands `onCluster(begin, end)` each grapheme cluster of `text`, in order. Qt lets a script's own
/// rules for clusters run over the characters of no script next to its text (spaces, digits,
/// emoji) too, and they split emoji sequences and even surrogate pairs there: so the text of such
/// scripts (with the marks that follow it) and the rest are given to Qt apart. Where one ends and
/// the other begins, a cluster ends anyway.
template <typename OnCluster>
void clustersOf(QStringView text, OnCluster onCluster) {
  const auto findIn = [&](qsizetype begin, qsizetype end) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.mid(begin, end - begin));
    qsizetype from = 0;
    for (qsizetype to = finder.toNextBoundary(); to > 0; to = finder.toNextBoundary()) {
      onCluster(begin + from, begin + to);
      from = to;
    }
  };
  qsizetype segment = 0;
  bool byScript = false;
  for (qsizetype at = 0; at < text.size();) {
    const char32_t c = codePointAt(text, at);
    if (QChar::script(c) != QChar::Script_Inherited) {
      if (clusteredByItsScript(c) != byScript && at > segment) {
        findIn(segment, at);
        segment = at;
      }
      byScript = clusteredByItsScript(c);
    }
    at += unitsAt(text, at);
  }
  if (segment < text.size())
    findIn(segment, text.size());
}

}  // namespace

ShapedWidths::ShapedWidths(const QFont& font, const ControlBoxes& boxes)
    : font_(font), metrics_(font), boxes_(boxes), widths_(MaxRuns, MaxKeyUnits) {}

std::int32_t ShapedWidths::of(QStringView run) {
  return widths_.of(std::u16string_view(run.utf16(), static_cast<std::size_t>(run.size())),
                    [&] { return measure(run); });
}

std::int32_t ShapedWidths::measure(QStringView run) const {
  if (!measures_)
    throw NeedsMeasuring();
  QString shown = run.toString();
  const QList<QTextLayout::FormatRange> standIns = boxes_.standInsFor(shown);
  if (standIns.isEmpty())
    return static_cast<std::int32_t>(std::lround(metrics_.horizontalAdvance(shown) * 64));
  // Controls are given their boxes' room as a display line's layout gives it to them.
  QTextLayout layout(shown, font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.setFormats(standIns);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  return static_cast<std::int32_t>(std::lround(line.horizontalAdvance() * 64));
}

std::int32_t ShapedWidths::spaceAfter(QStringView letter) {
  const char32_t key = codePointAt(letter, 0);
  SpaceAfter& known = spacesAfter_[key % spacesAfter_.size()];
  if (known.letter != key)
    known = {key, of(letter.toString() + u' ') - of(letter)};
  return known.width;
}

void forEachCluster(QStringView text, qsizetype begin, qsizetype end,
                    const std::function<void(qsizetype, qsizetype)>& onCluster) {
  while (begin < end) {
    qsizetype pieceEnd = std::min(end, begin + ClusterPiece);
    while (pieceEnd < end && pieceEnd > begin + 1 && joinsThePrevious(text, pieceEnd))
      --pieceEnd;
    clustersOf(text.mid(begin, pieceEnd - begin),
               [&](qsizetype from, qsizetype to) { onCluster(begin + from, begin + to); });
    begin = pieceEnd;
  }
}

qsizetype clusterStep(QStringView text, qsizetype at, int direction) {
  // Clusters are short: a window around `at` holds the one it is in.
  constexpr qsizetype Reach = 32;
  qsizetype from = std::max<qsizetype>(0, at - Reach);
  qsizetype to = std::min(text.size(), at + Reach);
  // Not between the halves of a surrogate pair: the finder would take a lone half for a cluster
  // and be one off from there on.
  if (splitsPair(text, from))
    --from;
  if (splitsPair(text, to))
    ++to;
  // The first cluster end after `at`, or the last cluster start before it.
  const qsizetype within = at - from;
  qsizetype step = -1;
  clustersOf(text.mid(from, to - from), [&](qsizetype begin, qsizetype end) {
    if (direction > 0 && step < 0 && end > within)
      step = end;
    else if (direction < 0 && begin < within)
      step = begin;
  });
  qsizetype next = step < 0 ? std::clamp<qsizetype>(at + direction, 0, text.size()) : from + step;
  // Qt's finder has been seen to put boundaries inside surrogate pairs after Devanagari or Thai
  // clusters; the caret never stops there.
  if (splitsPair(text, next))
    next += direction;
  return next;
}
