#include "shell/wrap_cache.h"

#include <algorithm>

// Counting a big text's display lines goes in two passes: the first counts every line that can be
// counted from its bytes alone (a table of advances), the second measures the few others with the
// font.

namespace {

// A screenful of lines needs a few dozen layouts; beyond this many the cache starts over.
constexpr std::size_t MaxLayouts = 2048;

}  // namespace

void WrapCache::reset(const QFont& font, int width) {
  wrap_ = std::make_unique<WordWrap>(font, width);
  ends_.clear();
  layouts_.clear();
}

void WrapCache::forgetFrom(std::size_t from) {
  ends_.resize(std::min(from, ends_.size()));
  std::erase_if(layouts_, [from](const auto& entry) { return entry.first >= from; });
}

void WrapCache::countRest(std::string_view text, const LineIndex& index) {
  const std::size_t first = ends_.size();
  const std::size_t last = index.lineCount();
  if (first >= last)
    return;
  // ends_ holds each line's own count first and is summed up at the end.
  ends_.resize(last);
  countCommonLines(text, index, first, last);
  std::uint32_t total = first == 0 ? 0 : ends_[first - 1];
  for (std::size_t line = first; line < last; ++line) {
    if (ends_[line] == 0)
      ends_[line] = static_cast<std::uint32_t>(wrap_->displayLines(index.line(text, line)));
    total += ends_[line];
    ends_[line] = total;
  }
}

void WrapCache::countCommonLines(std::string_view text, const LineIndex& index, std::size_t first,
                                 std::size_t last) {
  const WordWrap& wrap = *wrap_;
  for (std::size_t line = first; line < last; ++line)
    ends_[line] = static_cast<std::uint32_t>(wrap.countCommonLine(index.line(text, line)));
}

std::size_t WrapCache::lineOf(int displayLine) const {
  const auto after =
      std::upper_bound(ends_.begin(), ends_.end(), static_cast<std::uint32_t>(displayLine));
  return static_cast<std::size_t>(after - ends_.begin());
}

const LineLayout& WrapCache::layout(std::string_view text, const LineIndex& index,
                                    std::size_t line) {
  const auto known = layouts_.find(line);
  if (known != layouts_.end())
    return known->second;
  if (layouts_.size() >= MaxLayouts)
    layouts_.clear();
  return layouts_.emplace(line, wrap_->layOut(index.line(text, line))).first->second;
}
