#pragma once

#include <compare>
#include <cstddef>
#include <utility>

#include <QString>

#include "text/log_text.h"

/// A place between two characters of a text: before `column` (a UTF-16 index into the decoded
/// line) of text line `line`. After a final line break, the text ends at the start of the empty
/// line that follows it: line lineCount(), column 0.
struct TextPosition {
  std::size_t line = 0;
  int column = 0;
  auto operator<=>(const TextPosition&) const = default;
};

/// Text line `line` of `text` as it is shown, decoded; empty for the place after a final line
/// break.
QString decodedLine(const text::LogText& text, std::size_t line);

/// Where `text` ends: after its last character, or after a final line break.
TextPosition endOf(const text::LogText& text);

/// The characters of `text` from `from` to `to` (either way round), lines joined with "\n" (and
/// ended with it when the range takes in a line's break). The one place the text of a range is
/// made: copy, the PRIMARY selection and screen readers all take it from here.
QString textBetween(const text::LogText& text, TextPosition from, TextPosition to);

/// What the user selected: from where the selection began (the anchor) to where it ends now (the
/// cursor, which keys and the mouse move). Empty when both are the same place.
class Selection {
 public:
  TextPosition anchor() const { return anchor_; }
  TextPosition cursor() const { return cursor_; }
  bool empty() const { return anchor_ == cursor_; }
  /// The selection's first and last place, whichever way it was made.
  std::pair<TextPosition, TextPosition> range() const {
    return anchor_ < cursor_ ? std::pair{anchor_, cursor_} : std::pair{cursor_, anchor_};
  }

  /// Nothing selected, the cursor at `position`.
  void collapseTo(TextPosition position) { anchor_ = cursor_ = position; }
  /// Moves the cursor, keeping the anchor: the selection grows or shrinks.
  void extendTo(TextPosition position) { cursor_ = position; }
  void select(TextPosition anchor, TextPosition cursor) {
    anchor_ = anchor;
    cursor_ = cursor;
  }
  void selectAll(const text::LogText& text) { select({}, endOf(text)); }

  /// The selected characters of `text`, lines joined with "\n" (and ended with it when the
  /// selection takes in a line's break); empty without a selection.
  QString selectedText(const text::LogText& text) const;

 private:
  TextPosition anchor_;
  TextPosition cursor_;
};
