#pragma once

#include <utility>

#include <QChar>
#include <QString>

// What a word is, where the text area deals in words. A double click and a screen reader take
// words differently, each as its users expect: a double click selects a name or a number as a
// log writes it (ids with underscores, dotted and dashed parts apart); a screen reader steps by
// the words of the language, each with the separators after it, as AT-SPI's word start has it.
namespace words {

/// A character a double click takes into a word: a letter, a digit or an underscore.
bool isWordCharacter(QChar c);

/// Around `column` of `characters`, a line without its line break: the word a screen reader
/// steps by and the separators after it, up to the next word's start (or the line's end).
/// Words start at a Unicode word boundary where a letter or a digit follows; separators that
/// open a line are a piece of their own. Returns its start and end.
std::pair<int, int> wordAround(const QString& characters, int column);

}  // namespace words
