#include "shell/text_area/accessibility/change_teller.h"

#include <algorithm>

#include "shell/text_area/accessibility/text_events.h"
#include "shell/text_area/selection.h"
#include "shell/text_area/wrap/character_classes.h"

QString ChangeTeller::between(int from, int to) {
  const TextPosition end = endOf(text_);
  return textBetween(text_, std::min(offsets_.positionAt(from), end),
                     std::min(offsets_.positionAt(to), end));
}

void ChangeTeller::keepOldEnd() {
  oldEnd_.reset();
  const std::optional<int> count = offsets_.handedOutCount();
  if (!count)
    return;
  const int start = std::max(*count - TextEvents::MaxChangeLength, 0);
  oldEnd_ = OldEnd{start, *count, between(start, *count)};
}

void ChangeTeller::tell(OffsetCounter::Replaced replaced, TextEvents& events) {
  const int oldCount = replaced.position + replaced.removed;
  const int newCount = offsets_.count();
  int from = replaced.position;
  // The old characters from `from` on, where they are known; else they are told as spaces.
  QString removed;
  if (oldEnd_ && oldEnd_->count == oldCount && oldEnd_->start <= from) {
    removed = oldEnd_->characters.mid(from - oldEnd_->start);
    // The first changed line was read again from its start, yet a log most often only went on:
    // the change starts where the characters first differ.
    const QString now = between(from, std::min(oldCount, newCount));
    qsizetype same = 0;
    while (same < now.size() && now[same] == removed[same])
      ++same;
    if (splitsPair(removed, same))
      --same;
    from += static_cast<int>(same);
    removed.remove(0, same);
  } else {
    removed.fill(u' ', std::min(oldCount - from, TextEvents::MaxChangeLength));
  }
  oldEnd_.reset();
  removed.truncate(TextEvents::MaxChangeLength);
  QString inserted = between(from, from + std::min(newCount - from, TextEvents::MaxChangeLength));
  if (!inserted.isEmpty() && inserted.back().isHighSurrogate())
    inserted.chop(1);
  if (!removed.isEmpty() || !inserted.isEmpty())
    events.textReplaced(from, removed, inserted);
}
