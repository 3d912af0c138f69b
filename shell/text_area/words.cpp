#include "shell/text_area/words.h"

#include <algorithm>

#include <QTextBoundaryFinder>

#include "shell/text_area/wrap/character_classes.h"

namespace words {

namespace {

// Whether a word starts at `column` of `characters`, a place between two words (or at an end):
// a letter or a digit follows.
bool wordStartsAt(const QString& characters, QTextBoundaryFinder& finder, qsizetype column) {
  if (column >= characters.size())
    return false;
  finder.setPosition(column);
  if (!finder.isAtBoundary())
    return false;
  return QChar::isLetterOrNumber(codePointAt(characters, column));
}

}  // namespace

bool isWordCharacter(QChar c) {
  return c.isLetterOrNumber() || c == u'_';
}

std::pair<int, int> wordAround(const QString& characters, int column) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, characters);
  qsizetype start = std::min<qsizetype>(column, characters.size());
  while (start > 0 && !wordStartsAt(characters, finder, start)) {
    finder.setPosition(start);
    start = std::max<qsizetype>(finder.toPreviousBoundary(), 0);
  }
  qsizetype end = column;
  while (end < characters.size()) {
    finder.setPosition(end);
    end = finder.toNextBoundary();
    if (end < 0 || wordStartsAt(characters, finder, end))
      break;
  }
  if (end < 0 || end > characters.size())
    end = characters.size();
  return {static_cast<int>(start), static_cast<int>(end)};
}

}  // namespace words
