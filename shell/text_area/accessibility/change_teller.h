#pragma once

#include <optional>

#include <QString>

#include "shell/text_area/accessibility/offset_counter.h"
#include "text/log_text.h"

class TextEvents;

/// Tells screen readers what a change of the text replaced, at a bounded cost: a log that only
/// grew as the insertion of its new part, anything else as one removal and insertion from where
/// the characters first differ, each side at most TextEvents::MaxChangeLength characters.
class ChangeTeller {
 public:
  ChangeTeller(const text::LogText& text, OffsetCounter& offsets)
      : text_(text), offsets_(offsets) {}

  /// Before the text changes: keeps the end of it that a client may know (it was handed a count).
  void keepOldEnd();
  /// After the change: tells `events` what `replaced` replaced, and forgets the old end.
  void tell(OffsetCounter::Replaced replaced, TextEvents& events);
  void forgetOldEnd() { oldEnd_.reset(); }

 private:
  /// The characters between two offsets, as copy gives them.
  QString between(int from, int to);

  const text::LogText& text_;
  OffsetCounter& offsets_;
  /// The end of the text before a change, while a listener knew it.
  struct OldEnd {
    int start = 0;
    int count = 0;
    QString characters;
  };
  std::optional<OldEnd> oldEnd_;
};
