#include "shell/text_area/wrap_cache.h"

#include <algorithm>
#include <string_view>

#include "shell/text_area/byte_scan.h"

// Most lines are counted from their bytes alone, with a table of advances; only the few others
// are decoded and laid out with the font. Short ASCII lines aren't measured at all: a log of
// counters or readings is counted at the speed its line starts can be read.

namespace {

// A screenful of lines needs a few dozen layouts; beyond this many the cache starts over.
constexpr std::size_t MaxLayouts = 2048;

}  // namespace

void WrapCache::reset(const QFont& font, int width) {
  wrap_ = std::make_unique<WordWrap>(font, width);
  // A line of ASCII without tabs whose bytes, each as wide as the widest, stay within the width
  // takes one display line whatever its bytes are.
  std::int32_t widest = 1;
  for (int byte = 0; byte < 0x80; ++byte) {
    if (byte != '\t')
      widest = std::max(widest, wrap_->advances().ofAscii(static_cast<unsigned char>(byte)));
  }
  alwaysFits_ = static_cast<std::size_t>(wrap_->widthFixed() / widest);
  displayLines_.forgetFrom(0);
  layouts_.clear();
}

void WrapCache::forgetFrom(std::size_t from) {
  displayLines_.forgetFrom(from);
  std::erase_if(layouts_, [from](const auto& entry) { return entry.first >= from; });
}

bool WrapCache::countRest(const text::LogText& text, int limit) {
  const std::string_view bytes = text.bytes();
  const auto most = static_cast<std::uint64_t>(limit);
  const std::size_t lines = text.lineCount();
  std::size_t line = displayLines_.lines();
  if (line >= lines)
    return true;
  // Each line's end is the next one's start, so a line costs one look-up in the index. The first
  // tab or non-ASCII byte at or after the line, once a short line looked for it, is found for
  // many lines at once, so a short line costs a comparison more.
  std::size_t start = text.lineStart(line);
  std::size_t exceptional = 0;
  bool looked = false;
  for (; line < lines; ++line) {
    const std::size_t next = line + 1 < lines ? text.lineStart(line + 1) : bytes.size();
    std::size_t end = next;  // where the line's bytes end, before its line break
    if (end > start && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r'))
      end -= end - 1 > start && bytes[end - 1] == '\n' && bytes[end - 2] == '\r' ? 2 : 1;
    bool measure = true;
    if (end - start <= alwaysFits_) {
      if (!looked || exceptional < start) {
        exceptional = byte_scan::nextExceptional(bytes, start, true);
        looked = true;
      }
      measure = exceptional < end;
    }
    const int count = measure ? wrap_->displayLines(bytes.substr(start, end - start)) : 1;
    if (!displayLines_.add(static_cast<std::uint64_t>(count), most))
      return false;
    start = next;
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
