#include "shell/text_area/accessibility/screen_reader_text.h"

#include <optional>

ScreenReaderText::ScreenReaderText(LogView& view)
    : view_(view),
      hooked_(&view),
      text_(view.text()),
      offsets_(text_),
      changeTeller_(text_, offsets_),
      events_(&view) {
  view.setChangeHook(this);
}

ScreenReaderText::~ScreenReaderText() {
  if (hooked_)
    hooked_->setChangeHook(nullptr);
}

ScreenReaderText* ScreenReaderText::of(const LogView& view) {
  return dynamic_cast<ScreenReaderText*>(view.changeHook());
}

void ScreenReaderText::textAboutToChange() {
  // The text is read by the count behind until it is stopped.
  offsets_.stopCountBehind();
  // What a client may know of the old end, kept for comparing once the change is known.
  changeTeller_.forgetOldEnd();
  if (!events_.listening() || view_.showsNothing())
    return;
  // Bytes gone from the file are told as spaces.
  try {
    changeTeller_.keepOldEnd();
  } catch (const text::FileChanged&) {
    changeTeller_.forgetOldEnd();
  }
}

void ScreenReaderText::textChanged(std::size_t firstLine, const Selection& before) {
  const std::optional<OffsetCounter::Replaced> replaced = offsets_.forgetFrom(firstLine);
  // What was replaced is known when a client counted the old text.
  if (replaced && events_.listening())
    view_.unlessFileChanged([&] { changeTeller_.tell(*replaced, events_); });
  changeTeller_.forgetOldEnd();
  selectionChanged(before, true);
  // A screen reader asks for places by character offsets, counted over the whole text up to the
  // place: those of a big text are counted before its first question.
  if (events_.listening() && text_.size() >= LogView::CountBehindFrom)
    offsets_.countBehind();
}

void ScreenReaderText::selectionChanged(const Selection& before, bool tellCaret) {
  // A hidden view's caret is nobody's to follow; a screen reader told of it before the view has
  // the focus takes the move for the focus and then passes over the focus itself.
  if (!view_.isVisible() || !events_.listening())
    return;
  const Selection& now = view_.selection();
  view_.unlessFileChanged([&] {
    if (tellCaret && now.cursor() != before.cursor())
      events_.caretMoved(offsets_.offsetOf(now.cursor()));
    if (now.range() != before.range() && !(now.empty() && before.empty())) {
      const auto [from, to] = now.range();
      events_.selectionChanged(offsets_.offsetOf(from), offsets_.offsetOf(to));
    }
  });
}
