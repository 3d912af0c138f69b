#pragma once

#include <vector>

#include <QString>

#include "shell/text_area/selection.h"
#include "text/log_text.h"

// What finding must give, by the plainest means: every line decoded as the view shows it, folded
// whole by Qt when the query holds no capital, and every place the query starts in it.

struct ReferenceMatch {
  std::size_t line = 0;
  int begin = 0;
  int end = 0;
  auto operator<=>(const ReferenceMatch&) const = default;
};

inline std::vector<ReferenceMatch> referenceSearch(const text::LogText& text,
                                                   const QString& query) {
  std::vector<ReferenceMatch> matches;
  if (query.isEmpty() || query.contains(u'\n') || query.contains(u'\r') || !query.isValidUtf16())
    return matches;
  const bool caseCounts = query.toLower() != query;
  const QString wanted = caseCounts ? query : query.toCaseFolded();
  for (std::size_t line = 0; line < text.lineCount(); ++line) {
    const QString decoded = decodedLine(text, line);
    const QString shown = caseCounts ? decoded : decoded.toCaseFolded();
    for (qsizetype at = shown.indexOf(wanted); at >= 0; at = shown.indexOf(wanted, at + 1))
      matches.push_back({line, static_cast<int>(at), static_cast<int>(at + wanted.size())});
  }
  return matches;
}
