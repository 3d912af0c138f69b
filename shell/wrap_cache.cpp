#include "shell/wrap_cache.h"

#include <algorithm>
#include <limits>

// Most lines are counted from their bytes alone, with a table of advances; only the few others
// are decoded and laid out with the font.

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

bool WrapCache::countRest(const text::LogText& text) {
  const std::size_t first = ends_.size();
  const std::size_t last = text.lineCount();
  if (first >= last)
    return true;
  std::uint32_t total = first == 0 ? 0 : ends_[first - 1];
  for (std::size_t line = first; line < last; ++line) {
    // A line takes at most one display line per character, so this never wraps around.
    total += static_cast<std::uint32_t>(wrap_->displayLines(text.line(line)));
    if (total > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
      return false;
    ends_.push_back(total);
  }
  return true;
}

std::size_t WrapCache::lineOf(int displayLine) const {
  const auto after =
      std::upper_bound(ends_.begin(), ends_.end(), static_cast<std::uint32_t>(displayLine));
  return static_cast<std::size_t>(after - ends_.begin());
}

const LineLayout& WrapCache::layout(const text::LogText& text, std::size_t line) {
  const auto known = layouts_.find(line);
  if (known != layouts_.end())
    return known->second;
  if (layouts_.size() >= MaxLayouts)
    layouts_.clear();
  return layouts_.emplace(line, wrap_->layOut(text.line(line))).first->second;
}
