#pragma once

#include <climits>
#include <cstddef>
#include <string>

#include <QPlainTextEdit>

#include "text/log_text.h"

/// The text area's writable face: a plain editor whose lines wrap at its width and whose view
/// scrolls until the last display line stands at the top, as the log view's does. Texts cross
/// this API as bytes with CR LF line breaks; they are shown decoded as the log view decodes them.
class EditorFace : public QPlainTextEdit {
  Q_OBJECT

 public:
  /// Positions in an editor's document are ints: a text of more bytes can't be held (decoding
  /// never yields more UTF-16 units than there were bytes).
  static constexpr std::size_t MaximumBytes = INT_MAX - 1;

  explicit EditorFace(QWidget* parent = nullptr);

  /// Whether the user typed since the program last filled or emptied the editor.
  bool typedInto() const { return typedInto_; }
  /// The program has set a new text, which replaces what was typed.
  void forgetTyping() { typedInto_ = false; }
  /// What the editor holds, each line break as CR LF.
  std::string typedText() const;
  /// Fills the editor with `text`, decoded, and shows it from the top. Throws
  /// platform::Exception(`capacityExceededMessage`) when the text is too large for an editor.
  void fill(const text::LogText& text, const char* capacityExceededMessage);
  /// Empties the editor.
  void empty();

  /// Display lines after word wrap at the current width, less a trailing empty one.
  int lineCount();
  /// Moves the view `lines` display lines down (up when negative), within the scroll range.
  void scrollLines(int lines);
  /// The vertical scroll bar's maximum, with every line's wrapping known.
  int scrollMaximum();
  /// The selected text, each line break as CR LF.
  std::string selectedBytes() const;

 private:
  /// Makes every line's wrapping in the editor known, so line counts and the scroll range are
  /// exact.
  void layOutAllLines();

  bool typedInto_ = false;
  /// The editor is being filled by the program, not typed into.
  bool filling_ = false;
};
