#include "shell/line_index.h"

#include <algorithm>
#include <cstring>

// Scanning uses memchr, remembering the next CR and the next LF until the scan passes them: a
// text of CR LF lines costs two short memchr calls per line, a text of lone CRs or lone LFs is
// still scanned only once.

namespace {

std::size_t findOrEnd(std::string_view text, std::size_t from, char wanted) {
  const void* found = std::memchr(text.data() + from, wanted, text.size() - from);
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
               : text.size();
}

}  // namespace

void LineIndex::rebuild(std::string_view text) {
  starts_.assign(1, 0);
  indexFrom(text, 0);
}

std::size_t LineIndex::extend(std::string_view text) {
  // The old last line may go on in the new bytes, and a lone CR at the old end may become CR LF:
  // index again from where that line starts.
  const std::size_t firstChanged = lineCount() == 0 ? 0 : lineCount() - 1;
  const std::size_t from = starts_[firstChanged];
  starts_.resize(firstChanged + 1);
  indexFrom(text, from);
  return firstChanged;
}

std::string_view LineIndex::line(std::string_view text, std::size_t line) const {
  const std::size_t begin = starts_[line];
  std::size_t end = starts_[line + 1];
  // Lines hold no CR or LF, so what ends the line is whatever CR and LF stand before the next one.
  if (end > begin && text[end - 1] == '\n')
    --end;
  if (end > begin && text[end - 1] == '\r')
    --end;
  return text.substr(begin, end - begin);
}

void LineIndex::indexFrom(std::string_view text, std::size_t position) {
  starts_.back() = position;
  std::size_t nextLf = findOrEnd(text, position, '\n');
  std::size_t nextCr = findOrEnd(text, position, '\r');
  while (position < text.size()) {
    if (nextLf < position)
      nextLf = findOrEnd(text, position, '\n');
    if (nextCr < position)
      nextCr = findOrEnd(text, position, '\r');
    position = std::min(nextLf, nextCr);
    if (position < text.size() && text[position] == '\r')
      ++position;
    if (position < text.size() && text[position] == '\n')
      ++position;
    starts_.push_back(position);
  }
}
