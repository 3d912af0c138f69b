/*
 * Folds case without moving any character, so indexes into the folded text hold for the original.
 * folded() and holdsCapital() share one walk that joins surrogate pairs into code points, while
 * foldsFromBeyondAscii() checks a query that is folded already.
 */
#include "shell/find/case_folding.h"

#include <QChar>

namespace case_folding {

namespace {

// Calls `visit(code point, where it starts, how many units it takes)` for each character of
// `text`; a lone surrogate is a character of its own.
template <typename Visit>
void forEachCharacter(QStringView text, Visit&& visit) {
  for (qsizetype at = 0; at < text.size();) {
    const QChar unit = text[at];
    if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
      visit(QChar::surrogateToUcs4(unit, text[at + 1]), at, 2);
      at += 2;
    } else {
      visit(char32_t{unit.unicode()}, at, 1);
      ++at;
    }
  }
}

}  // namespace

QString folded(QStringView text) {
  QString out = text.toString();
  char16_t* units = reinterpret_cast<char16_t*>(out.data());
  forEachCharacter(text, [units](char32_t code, qsizetype at, qsizetype length) {
    const char32_t fold = QChar::toCaseFolded(code);
    if (fold == code)
      return;
    // A fold is written only where it takes as many units as the character had: U+10400 (D801
    // DC00) becomes U+10428 (D801 DC28) in the same two units.
    if (QChar::requiresSurrogates(fold)) {
      if (length == 2) {
        units[at] = QChar::highSurrogate(fold);
        units[at + 1] = QChar::lowSurrogate(fold);
      }
    } else if (length == 1) {
      units[at] = static_cast<char16_t>(fold);
    }
  });
  return out;
}

bool holdsCapital(QStringView text) {
  bool capital = false;
  forEachCharacter(text, [&capital](char32_t code, qsizetype, qsizetype) {
    capital = capital || QChar::toLower(code) != code;
  });
  return capital;
}

bool foldsFromBeyondAscii(QStringView foldedAsciiQuery) {
  for (const char32_t code : FoldingToAscii) {
    // The search is case-sensitive, so a capital in the query would be missed: "suche" gives true
    // for its 's', "fehler" false.
    if (foldedAsciiQuery.contains(QChar(static_cast<char16_t>(QChar::toCaseFolded(code)))))
      return true;
  }
  return false;
}

}  // namespace case_folding
