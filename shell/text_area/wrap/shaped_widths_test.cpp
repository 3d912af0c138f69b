#include "shell/text_area/wrap/shaped_widths.h"

#include <vector>

#include <QString>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

namespace {

/// Where the grapheme clusters of `piece` end, Qt's finder asked about it alone, from `offset` on.
std::vector<qsizetype> clusterEndsAlone(const QString& piece, qsizetype offset) {
  std::vector<qsizetype> ends;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
  for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary())
    ends.push_back(offset + end);
  return ends;
}

// Qt finds the clusters of Indic scripts and Thai by their own rules, and lets those rules run over
// the emoji, digits and spaces next to such text too: an emoji's skin tone, a flag's two halves
// and even the halves of a surrogate pair came apart. Clusters must be as each word and blank has
// them alone, whatever stands next to it, stepping either way and in pieces.
TEST(ClusterTest, EmojiNextToTextOfScriptsWithTheirOwnClusterRulesKeepTheirClusters) {
  const std::vector<std::vector<QString>> samples = {
      {QStringLiteral("नमस्ते"), QStringLiteral(" "), QStringLiteral("👍🏽"), QStringLiteral(" "),
       QStringLiteral("😀")},
      {QStringLiteral("👩‍💻"), QStringLiteral(" "), QStringLiteral("दुनिया")},
      {QStringLiteral("👍🏽"), QStringLiteral("नमस्ते"), QStringLiteral("🇩🇪")},
      {QStringLiteral("สวัสดี"), QStringLiteral(" "), QStringLiteral("🇩🇪"), QStringLiteral("42")},
      {QStringLiteral("ক"), QStringLiteral("👍🏽"), QStringLiteral(" "),
       QStringLiteral("e\u0301")},
  };
  for (const std::vector<QString>& pieces : samples) {
    QString text;
    std::vector<qsizetype> ends;
    for (const QString& piece : pieces) {
      const std::vector<qsizetype> alone = clusterEndsAlone(piece, text.size());
      ends.insert(ends.end(), alone.begin(), alone.end());
      text += piece;
    }
    SCOPED_TRACE(text.toStdString());
    std::vector<qsizetype> forward;
    for (qsizetype at = 0; at < text.size(); at = clusterStep(text, at, 1))
      forward.push_back(clusterStep(text, at, 1));
    EXPECT_EQ(forward, ends);
    std::vector<qsizetype> backward;
    for (qsizetype at = text.size(); at > 0; at = clusterStep(text, at, -1))
      backward.insert(backward.begin(), at);
    EXPECT_EQ(backward, ends);
    std::vector<qsizetype> found;
    forEachCluster(text, 0, text.size(), [&](qsizetype, qsizetype end) { found.push_back(end); });
    EXPECT_EQ(found, ends);
  }
}

}  // namespace
