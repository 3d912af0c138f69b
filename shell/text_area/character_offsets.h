#pragma once

#include <cstddef>
#include <optional>

#include "shell/text_area/character_index.h"
#include "shell/text_area/selection.h"
#include "text/log_text.h"

/// A text's places as screen readers name them: offsets into the text copy gives (lines joined
/// with "\n", a final line break included), counted in UTF-16 characters. Offsets go up to
/// CharacterIndex::MaxOffset; the text beyond can't be named. Lines are counted when an offset is
/// first asked for, not before, and after a change again only from the first changed line.
class CharacterOffsets {
 public:
  /// Characters replaced by a change of the text: from `position`, `removed` of the old text.
  struct Replaced {
    int position = 0;
    int removed = 0;
  };

  explicit CharacterOffsets(const text::LogText& text) : text_(text), index_(text) {}

  /// Characters of the whole text.
  int count();
  /// count() as last handed out, if it was since the last change: what a client may know.
  std::optional<int> handedOutCount() const { return handedOutCount_; }
  int offsetOf(TextPosition position);
  /// The place at `offset`, kept within the text.
  TextPosition positionAt(int offset);

  /// Forgets what is known of lines `firstLine` on, whose characters changed. Returns what of
  /// the old text was replaced when its count was handed out (nobody can have read it
  /// otherwise).
  std::optional<Replaced> forgetFrom(std::size_t firstLine);

  /// The bytes the count of characters takes now.
  std::uint64_t memoryUsed() const { return index_.memoryUsed(); }

 private:
  const CharacterIndex& counted();

  const text::LogText& text_;
  CharacterIndex index_;
  /// count() as last handed out; forgotten at a change.
  std::optional<int> handedOutCount_;
};
