#include "shell/text_area/wrap_cache.h"

#include <algorithm>

// Most lines are counted from their bytes alone, with a table of advances; only the few others
// are decoded and laid out with the font.

namespace {

// A screenful of lines needs a few dozen layouts; beyond this many the cache starts over.
constexpr std::size_t MaxLayouts = 2048;

}  // namespace

void WrapCache::reset(const QFont& font, int width) {
  wrap_ = std::make_unique<WordWrap>(font, width);
  displayLines_.forgetFrom(0);
  layouts_.clear();
}

void WrapCache::forgetFrom(std::size_t from) {
  displayLines_.forgetFrom(from);
  std::erase_if(layouts_, [from](const auto& entry) { return entry.first >= from; });
}

bool WrapCache::countRest(const text::LogText& text, int limit) {
  for (std::size_t line = displayLines_.lines(); line < text.lineCount(); ++line) {
    if (!displayLines_.add(static_cast<std::uint64_t>(wrap_->displayLines(text.line(line))),
                           static_cast<std::uint64_t>(limit)))
      return false;
  }
  return true;
}

const LineLayout& WrapCache::layout(const text::LogText& text, std::size_t line) {
  const auto known = layouts_.find(line);
  if (known != layouts_.end())
    return known->second;
  if (layouts_.size() >= MaxLayouts)
    layouts_.clear();
  return layouts_.emplace(line, wrap_->layOut(text.line(line))).first->second;
}
