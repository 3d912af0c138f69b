#include "shell/text_area/shaped_widths.h"

#include <algorithm>
#include <cmath>

#include <QString>
#include <QTextBoundaryFinder>

#include "shell/text_area/byte_decoding.h"

namespace {

/// Distinct runs remembered at most; past this the cache starts over, so a log of ever new words
/// (ids, hashes) costs a shaping each but no more memory.
constexpr std::size_t MaxRuns = 1 << 16;

/// Clusters are found in pieces of about this many UTF-16 units, so a run of any length costs
/// memory in proportion to the piece, not to the run.
constexpr qsizetype ClusterPiece = 4096;

/// Whether a grapheme cluster can't end just before `text[at]`: inside a surrogate pair, before a
/// mark or after a joiner.
bool joinsThePrevious(QStringView text, qsizetype at) {
  const QChar c = text[at];
  return c.isLowSurrogate() || c.isMark() || text[at - 1].unicode() == 0x200d ||
         (c.isHighSurrogate() && at + 1 < text.size() &&
          QChar::category(QChar::surrogateToUcs4(c, text[at + 1])) == QChar::Symbol_Modifier);
}

}  // namespace

std::int32_t ShapedWidths::of(QStringView run) {
  const std::u16string_view key(run.utf16(), static_cast<std::size_t>(run.size()));
  const auto known = widths_.find(key);
  if (known != widths_.end())
    return known->second;
  QString shown = run.toString();
  for (QChar& c : shown) {
    if (isPicturedControl(c.unicode()))
      c = controlPicture(c.unicode());
  }
  const auto width = static_cast<std::int32_t>(std::lround(metrics_.horizontalAdvance(shown) * 64));
  if (widths_.size() >= MaxRuns)
    widths_.clear();
  widths_.emplace(key, width);
  return width;
}

void forEachCluster(QStringView text, qsizetype begin, qsizetype end,
                    const std::function<void(qsizetype, qsizetype)>& onCluster) {
  while (begin < end) {
    qsizetype pieceEnd = std::min(end, begin + ClusterPiece);
    while (pieceEnd < end && pieceEnd > begin + 1 && joinsThePrevious(text, pieceEnd))
      --pieceEnd;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.mid(begin, pieceEnd - begin));
    qsizetype from = 0;
    for (qsizetype to = finder.toNextBoundary(); to > 0; to = finder.toNextBoundary()) {
      onCluster(begin + from, begin + to);
      from = to;
    }
    begin = pieceEnd;
  }
}

qsizetype clusterStep(QStringView text, qsizetype at, int direction) {
  // Clusters are short: a window around `at` holds the one it is in.
  constexpr qsizetype Reach = 32;
  const qsizetype from = std::max<qsizetype>(0, at - Reach);
  const qsizetype to = std::min(text.size(), at + Reach);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.mid(from, to - from));
  finder.setPosition(at - from);
  const qsizetype step = direction < 0 ? finder.toPreviousBoundary() : finder.toNextBoundary();
  return step < 0 ? std::clamp<qsizetype>(at + direction, 0, text.size()) : from + step;
}
