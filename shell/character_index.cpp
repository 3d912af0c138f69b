/*
 * Maps character offsets to lines through running line ends, each line counted as its length plus
 * one.
 */
#include "shell/character_index.h"

#include <algorithm>

void CharacterIndex::forgetFrom(std::size_t from) {
  // Otherwise the line that didn't fit is unchanged, so the index stays full.
  if (from <= ends_.size()) {
    ends_.resize(from);
    full_ = false;
  }
}

void CharacterIndex::countTo(std::size_t lineCount, const LengthOf& length) {
  if (full_)
    return;
  std::uint64_t end = total();
  for (std::size_t line = ends_.size(); line < lineCount; ++line) {
    end += length(line) + 1;
    if (end > MaxOffset) {
      full_ = true;
      return;
    }
    ends_.push_back(static_cast<std::uint32_t>(end));
  }
}

std::size_t CharacterIndex::lineAt(std::uint64_t offset) const {
  const auto after = std::upper_bound(ends_.begin(), ends_.end(), offset);
  return static_cast<std::size_t>(after - ends_.begin());
}
