#include "shell/text_area/character_index.h"

void CharacterIndex::forgetFrom(std::size_t from) {
  if (from <= ends_.lines()) {
    ends_.forgetFrom(from);
    full_ = false;
  }
}

void CharacterIndex::countTo(std::size_t lineCount, const LengthOf& length) {
  if (full_)
    return;
  for (std::size_t line = ends_.lines(); line < lineCount; ++line) {
    if (!ends_.add(length(line) + 1, MaxOffset)) {
      full_ = true;
      return;
    }
  }
}
