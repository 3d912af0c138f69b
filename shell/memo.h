#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "shell/log_view.h"

class QPlainTextEdit;

/// The window's text area. Texts cross this API as the file's bytes with CR LF line breaks; they
/// are shown decoded with the locale's encoding (bytes that don't decode show as U+FFFD). Lines
/// wrap at the area's width, and the view scrolls until the last line stands at the top.
///
/// It has two faces. While read-only, a LogView shows the text: built for logs of hundreds of MB,
/// it lays out only what changed and what is in view. While writable (before the first read of a
/// file, or all the time when none was given) a plain editor takes the user's typing. Writable
/// spells inside a batch update (a reload) never reach the screen, so the editor is only brought
/// in once the text area is still writable when the batch has ended and events run again: a big
/// text is never handed to the editor just to be taken back a moment later.
class Memo : public QWidget {
  Q_OBJECT

 public:
  /// Message of the error raised when a text is too large for the text area.
  static constexpr const char* CapacityExceededMessage = "Text überschreitet Memo-Kapazität";

  explicit Memo(QWidget* parent = nullptr);
  ~Memo() override;

  /// The whole content; what the program set, byte for byte, unless the user typed since.
  std::string text() const;
  /// Replaces the content with `text` as it stands and shows it from the top; no-op when equal.
  /// Throws platform::Exception(CapacityExceededMessage) when the text can't be held.
  void setText(const std::string& text);
  /// Empties the text area.
  void clear();
  /// Brings every line break (CR LF, lone CR, lone LF) to CR LF, then does what setText does.
  void setLinesText(std::string text);

  /// Nesting counter: going 0 -> 1 stops painting, going back 1 -> 0 repaints at once.
  void beginUpdate();
  void endUpdate();
  int updateDepth() const { return updateDepth_; }

  /// While on, the user can't type but can still scroll, select and copy.
  void setReadOnly(bool readOnly);
  bool isReadOnly() const;

  /// Display lines after word wrap at the current width, less a trailing empty one.
  int lineCount() const;
  /// Moves the view `lines` display lines down (up when negative), at most until the last display
  /// line stands at the top and at least back to the first line.
  void scrollLines(int lines);
  /// The display line (0-based) at the top of the view.
  int firstVisibleLine() const;
  /// The vertical scroll bar's position and maximum; the minimum is always 0.
  int verticalScrollValue() const;
  int verticalScrollMaximum() const;
  /// The horizontal scroll bar's maximum; 0 because lines wrap.
  int horizontalScrollMaximum() const;

  /// Invalidates the text area and paints it before returning.
  void repaintNow();

  /// The text the user has selected, with CR LF line breaks.
  std::string selectedText() const;

  /// Storage of a big text replaced last, emptied, for the next one to be built in; may be empty.
  std::string takeSpareStorage();

  /// Whether the read-only log view is the face shown now (else the editor).
  bool showsLogView() const { return face_ == Face::LogView; }

 private:
  enum class Face { Editor, LogView };

  /// Replaces the content with `text`, already CR LF, unless equal.
  void replace(std::string text);
  /// Whether the editor's content is `text`, byte for byte.
  bool holds(const std::string& text) const;
  /// Replaces the editor's content; throws when it can't be held.
  void replaceWith(std::string text);
  /// Replaces the log view's content unless equal; throws when it can't be held. `change`: what
  /// LogView::changeTo found; `crLfOnly`: whether all of its line breaks are CR LF.
  void replaceInLogView(std::string text, LogView::TextChange change, bool crLfOnly);

  /// Brings what was set but not yet handed to the face that shows it.
  void settlePending() const;
  void showLogView();
  void showEditor();
  /// Runs once events are processed: shows the editor if the text area is still writable then.
  void scheduleFaceCheck();
  void checkFace();

  /// Makes every line's wrapping in the editor known, so line counts and its scroll range are
  /// exact.
  void layOutAllEditorLines() const;
  /// Puts the text into the editor, decoded, and shows it from the top.
  void loadEditor(const std::string& text) const;

  QPlainTextEdit* const editor_;
  LogView* const logView_;
  Face face_ = Face::Editor;
  bool readOnly_ = false;
  int updateDepth_ = 0;
  bool faceCheckScheduled_ = false;

  // Editor face: the bytes last set, as long as the user hasn't typed since (saves decoding and
  // encoding the whole text for every comparison), and whether the editor still has to get them.
  mutable std::optional<std::string> textSet_;
  mutable bool editorBehind_ = false;
  mutable bool settingText_ = false;

  // Log view face: emptied within a batch update, and not yet told, because the next text usually
  // follows at once and most often goes on from the old one, which the view handles cheaply.
  mutable bool logViewClearPending_ = false;
};
