#pragma once

#include <QPointer>

#include "shell/text_area/accessibility/change_teller.h"
#include "shell/text_area/accessibility/log_view_events.h"
#include "shell/text_area/accessibility/offset_counter.h"
#include "shell/text_area/log_view.h"

/// A log view's text as screen readers meet it: the character offsets they name places by, kept
/// across changes of the text, and what they are told of changes, caret moves and selections,
/// as Qt's accessibility events. It hears of the view's changes through the view's change hook,
/// and the view's accessible interface (LogViewAccessible) answers from its offsets; makeReadable
/// makes one for a view.
class ScreenReaderText : public LogView::ChangeHook {
 public:
  /// Hooks into `view` until either goes.
  explicit ScreenReaderText(LogView& view);
  ~ScreenReaderText() override;
  ScreenReaderText(const ScreenReaderText&) = delete;
  ScreenReaderText& operator=(const ScreenReaderText&) = delete;

  /// The one of `view`, if it has one.
  static ScreenReaderText* of(const LogView& view);

  /// The text's places as screen readers name them.
  OffsetCounter& offsets() { return offsets_; }

 private:
  void textAboutToChange() override;
  void textChanged(std::size_t firstLine, const Selection& before) override;
  void selectionChanged(const Selection& before, bool tellCaret) override;

  LogView& view_;
  /// Cleared when the view goes first.
  QPointer<LogView> hooked_;
  const text::LogText& text_;
  OffsetCounter offsets_;
  ChangeTeller changeTeller_;
  LogViewEvents events_;
};
