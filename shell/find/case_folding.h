#pragma once

#include <QString>
#include <QStringView>

// Finding ignores case by Unicode's simple case folding, one character for one: a folded line
// keeps every character at its column, so a match found in it is a match at the same place in the
// line as shown.

namespace case_folding {

/// `text` with each character replaced by its simple case folding; a character whose folding
/// would take another number of UTF-16 units (there is none in Unicode today) stays as it is.
QString folded(QStringView text);

/// Whether `text` holds a capital: a character with a lower case other than itself (an umlaut's
/// capital, a Greek or Cyrillic one, a title-case digraph too).
bool holdsCapital(QStringView text);

/// The characters beyond ASCII whose folding is an ASCII letter (KELVIN SIGN to 'k', LONG S to
/// 's'): the only way a line's non-ASCII bytes can match an ASCII query ignoring case.
inline constexpr char32_t FoldingToAscii[] = {0x017F, 0x212A};

/// Whether an ASCII query, folded, holds a letter that one of FoldingToAscii folds to.
bool foldsFromBeyondAscii(QStringView foldedAsciiQuery);

}  // namespace case_folding
