#pragma once

#include <QString>

/// Where what screen readers follow of a log view is told, in character offsets: text replaced,
/// the caret moved, the selection changed. ScreenReaderText tells one, and knows nothing of who
/// listens behind it.
class TextEvents {
 public:
  /// Most characters a client gets in one piece when it asks: a log of GB doesn't go over the
  /// bus at once.
  static constexpr int MaxTextLength = 1 << 22;
  /// Most characters a change tells of what went and of what came: about a screenful. A screen
  /// reader speaks a change, it doesn't keep a copy; the text stays there to be read in full.
  static constexpr int MaxChangeLength = 4096;

  virtual ~TextEvents() = default;
  /// Whether anyone listens now; when nobody does, nobody works out what changed.
  virtual bool listening() const = 0;
  /// At offset `position`, `removed` (the old characters, or spaces where they are gone) was
  /// replaced by `inserted`; each at most MaxChangeLength characters of the change.
  virtual void textReplaced(int position, const QString& removed, const QString& inserted) = 0;
  virtual void caretMoved(int offset) = 0;
  virtual void selectionChanged(int from, int to) = 0;
};
