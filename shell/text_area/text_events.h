#pragma once

#include <QString>

/// Where a log view tells what screen readers follow: text replaced, the caret moved, the
/// selection changed. The view is given one and knows nothing of who listens behind it.
class TextEvents {
 public:
  /// Most characters an event carries: a log of GB doesn't go over the bus in one piece.
  static constexpr int MaxTextLength = 1 << 22;

  virtual ~TextEvents() = default;
  /// Whether anyone listens now; when nobody does, the view doesn't work out what changed.
  virtual bool listening() const = 0;
  /// The text from offset `position` on, `removed` characters, was replaced by `inserted` (at
  /// most MaxTextLength characters of what is there now).
  virtual void textReplaced(int position, int removed, const QString& inserted) = 0;
  virtual void caretMoved(int offset) = 0;
  virtual void selectionChanged(int from, int to) = 0;
};
