#include "shell/text_area/character_offsets.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "shell/text_area/byte_scan.h"

const CharacterIndex& CharacterOffsets::counted() {
  // Counted from the decoded lines themselves, so that the count can't drift from the text; a
  // line of ASCII decodes to one character a byte, so only the others are decoded. It is done
  // once per line, and only for clients that ask.
  const std::string_view bytes = text_.bytes();
  // The first byte of 128 and up at or after the line counted, once looked for.
  std::size_t nonAscii = 0;
  bool looked = false;
  index_.countTo(text_.lineCount(), [&](std::size_t line) -> std::uint64_t {
    const std::string_view shown = text_.line(line);
    const auto start = static_cast<std::size_t>(shown.data() - bytes.data());
    if (!looked || nonAscii < start) {
      nonAscii = byte_scan::nextExceptional(bytes, start, false);
      looked = true;
    }
    if (nonAscii >= start + shown.size())
      return shown.size();
    return static_cast<std::uint64_t>(decodedLine(text_, line).size());
  });
  return index_;
}

int CharacterOffsets::count() {
  const CharacterIndex& index = counted();
  std::uint64_t count = index.total();
  // Every line but the last ends with a line break; the last one only when the text does.
  if (!index.full() && count > 0 && !text_.endsWithLineBreak())
    --count;
  handedOutCount_ = static_cast<int>(std::min(count, CharacterIndex::MaxOffset));
  return *handedOutCount_;
}

int CharacterOffsets::offsetOf(TextPosition position) {
  const CharacterIndex& index = counted();
  if (position.line > index.countedLines())
    return static_cast<int>(CharacterIndex::MaxOffset);
  const std::uint64_t offset = index.lineStart(position.line) + position.column;
  return static_cast<int>(std::min(offset, CharacterIndex::MaxOffset));
}

TextPosition CharacterOffsets::positionAt(int offset) {
  const CharacterIndex& index = counted();
  const std::uint64_t at = static_cast<std::uint64_t>(std::max(offset, 0));
  const std::size_t line = index.lineAt(at);
  const TextPosition position{line, static_cast<int>(at - index.lineStart(line))};
  return std::min(position, endOf(text_));
}

std::optional<CharacterOffsets::Replaced> CharacterOffsets::forgetFrom(std::size_t firstLine) {
  const std::optional<int> oldCount = std::exchange(handedOutCount_, std::nullopt);
  const auto kept = static_cast<int>(index_.lineStart(std::min(firstLine, index_.countedLines())));
  index_.forgetFrom(firstLine);
  if (!oldCount)
    return std::nullopt;
  return Replaced{kept, *oldCount - kept};
}
