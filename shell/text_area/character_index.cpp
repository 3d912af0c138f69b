#include "shell/text_area/character_index.h"

void CharacterIndex::forgetFrom(std::size_t from) {
  if (from <= ends_.lines()) {
    ends_.forgetFrom(from);
    full_ = false;
  }
}

void CharacterIndex::startCounting() {
  // A log keeps to one kind of line break: with the first one as the usual, a log of ASCII lines
  // lists none of them, whether its lines end in LF or in CR LF.
  bool twoByteBreaks = false;
  if (text_ != nullptr && (text_->lineCount() > 1 || text_->endsWithLineBreak()))
    twoByteBreaks = text_->lineStart(1) - text_->line(0).size() == 2;
  ends_ = text::BasicRunningTotals<UsualCharacters>(UsualCharacters{text_, twoByteBreaks});
}
