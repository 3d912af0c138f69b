#include "shell/line_index.h"

#include <algorithm>

#include "platform/line_bytes.h"

namespace {

/// Appends to `starts` where each line after the one starting at `from` starts, up to `to`, which
/// is a line start or the text's end.
void appendStarts(std::string_view text, std::size_t from, std::size_t to,
                  std::vector<std::size_t>& starts) {
  const char* const data = text.data();
  std::size_t position = from;
  while (position < to) {
    position = static_cast<std::size_t>(platform::findLineBreak(data + position, data + to) - data);
    if (position < to && text[position] == '\r')
      ++position;
    if (position < to && text[position] == '\n')
      ++position;
    starts.push_back(position);
  }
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

std::size_t LineIndex::lineAt(std::size_t offset) const {
  if (lineCount() == 0)
    return 0;
  const auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, offset);
  return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

void LineIndex::indexFrom(std::string_view text, std::size_t position) {
  starts_.back() = position;
  appendStarts(text, position, text.size(), starts_);
}
