#include "shell/text_area/accessibility/line_start_table.h"

#include <string>

void LineStartTable::forgetFrom(std::size_t from) {
  if (from <= ends_.lines()) {
    ends_.forgetFrom(from);
    full_ = false;
  }
}

void LineStartTable::startCounting() {
  // A log keeps to one kind of line break: with the first one as the usual, a log of ASCII lines
  // lists none of them, whether its lines end in LF or in CR LF.
  bool twoByteBreaks = false;
  if (text_ != nullptr && (text_->lineCount() > 1 || text_->endsWithLineBreak()) &&
      text_->lineStart(1) >= 2) {
    // The first line break ends where the second line starts: a CR LF is two bytes.
    std::string last;
    text_->fetchBytes(text_->lineStart(1) - 2, 2, last);
    twoByteBreaks = last == "\r\n";
  }
  ends_ = text::BasicRunningTotals<UsualCharacters>(UsualCharacters{text_, twoByteBreaks});
}
