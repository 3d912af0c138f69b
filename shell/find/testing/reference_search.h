#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "shell/find/text_search.h"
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

/// The match wanted of `matches` (in the text's order) from `from`, going `direction`: the nearest
/// that starts before `from` (or at it, when `fromIncluded`) going older, after it going newer,
/// else round from the other end; with its number and whether it was found by going round.
inline std::optional<FoundMatch> referenceMatchFrom(const std::vector<ReferenceMatch>& matches,
                                                    FindPosition from, FindDirection direction,
                                                    bool fromIncluded) {
  if (matches.empty())
    return std::nullopt;
  const auto startsBefore = [from, fromIncluded](const ReferenceMatch& match) {
    const FindPosition start{match.line, match.begin};
    return start < from || (fromIncluded && start == from);
  };
  const auto startsAfter = [from](const ReferenceMatch& match) {
    return from < FindPosition{match.line, match.begin};
  };
  std::size_t index = 0;
  bool wrapped = false;
  if (direction == FindDirection::Older) {
    std::size_t before = 0;
    while (before < matches.size() && startsBefore(matches[before]))
      ++before;
    wrapped = before == 0;
    index = wrapped ? matches.size() - 1 : before - 1;
  } else {
    index = 0;
    while (index < matches.size() && !startsAfter(matches[index]))
      ++index;
    wrapped = index == matches.size();
    if (wrapped)
      index = 0;
  }
  const ReferenceMatch& match = matches[index];
  return FoundMatch{match.line, match.begin, match.end, index + 1, wrapped};
}
