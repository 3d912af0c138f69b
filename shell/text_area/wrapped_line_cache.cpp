#include "shell/text_area/wrapped_line_cache.h"

#include <cstdint>
#include <string>
#include <utility>

namespace {

// A screenful of lines needs a few dozen layouts; beyond this many the cache starts over, but for
// huge lines.
constexpr std::size_t MaxLines = 2048;
// Lines of a text whose bytes stay in the file longer than this are read past the kept blocks.
constexpr std::uint64_t FetchedThroughCache = text::FileStore::BlockSize * 4;

}  // namespace

const WrappedLine& WrappedLineCache::make(const text::LogText& text, std::size_t line,
                                          WordWrap& wrap) {
  if (lines_.size() >= MaxLines) {
    // Laying out a huge line again costs its whole length, a screenful of others next to nothing:
    // only the others start over.
    std::erase_if(lines_, [](const auto& entry) { return entry.second.windowStarts.empty(); });
    if (lines_.size() >= MaxLines)
      lines_.clear();
  }
  // A huge line decodes its characters when they are asked for, from bytes fetched then.
  const std::uint64_t start = text.lineStart(line);
  const auto source = [&text, start](std::size_t from, std::size_t to) {
    std::string bytes;
    text.fetchBytes(start + from, to - from, bytes);
    return bytes;
  };
  const auto keep = [&](WrappedLine made) -> const WrappedLine& {
    return lines_.insert_or_assign(line, std::move(made)).first->second;
  };
  if (!text.leftInFile())
    return keep(wrap.layOut(text.line(line), source));
  // Lines in view come through the store's kept blocks; a line longer than they hold is read
  // past them, so that it doesn't push out the blocks of every other line.
  const std::uint64_t end = line + 1 < text.lineCount() ? text.lineStart(line + 1) : text.size();
  std::string fetched;
  if (end - start > FetchedThroughCache)
    fetched.resize(text::withoutLineBreak(text.linesBytes(line, line + 1, fetched)).size());
  else
    fetched = text.fetchLine(line);
  return keep(wrap.layOut(fetched, source));
}
