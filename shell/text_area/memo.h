#pragma once

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QWidget>

#include "platform/file_system.h"
#include "shell/text_area/log_layout.h"
#include "shell/text_area/reads_beside.h"
#include "text/log_text.h"

class EditorFace;
class LogView;
class QStackedLayout;

/// The window's text area. Texts cross this API as bytes; a file's lines read back each ended by
/// CR LF. They are shown decoded as UTF-8, and each byte that isn't UTF-8 as its Windows-1252
/// character. Lines wrap at the area's width, and the view scrolls until the last line stands at
/// the top.
///
/// It owns the text (a text::LogText), as a document is owned apart from its views, and has two
/// faces over it. While read-only, the LogView
/// shows it, with a caret that a new text puts at the start of its last line: built for logs of
/// many GB, it lays out only what changed and what is in view. While writable (before the first
/// read of a file, or all the time when none was given) a plain editor takes the user's typing.
/// Writable spells inside a batch update (a reload) never reach the screen, so the editor is only
/// brought in once the text area is still writable when the batch has ended and events run again: a
/// big text is never handed to the editor just to be taken back a moment later.
class Memo : public QWidget {
  Q_OBJECT

 public:
  /// Message of the error raised when a text is too large for the text area.
  static constexpr const char* CapacityExceededMessage = LogLayout::CapacityExceededMessage;

  /// A text of more than `maxDisplayLines` display lines is refused with CapacityExceededMessage.
  explicit Memo(QWidget* parent = nullptr, int maxDisplayLines = INT_MAX);
  ~Memo() override;

  /// The whole content; what the program set, byte for byte (a file's lines each ended by CR LF),
  /// unless the user typed since.
  std::string text() const;
  /// Replaces the content with `text` as it stands and shows it from the top; no-op when equal.
  /// Throws platform::Exception(CapacityExceededMessage) when the text can't be held.
  void setText(const std::string& text);
  /// Empties the text area.
  void clear();
  /// Makes the lines of `file`, read whole, the content, as setText does. Throws
  /// platform::Exception(CapacityExceededMessage) when they can't be shown, and
  /// platform::Exception("Zu wenig Arbeitsspeicher") before anything changes when the memory the
  /// read would newly take isn't there. A big file's bytes are left in it when it can be opened
  /// again at `place` (see text::LogText::readLines), from StoredFrom bytes on.
  void setLinesText(platform::OpenFile& file, const text::FilePlace* place = nullptr);
  static constexpr std::uint64_t StoredFrom = ::StoredFrom;
  /// Reads the lines of `file` beside the window (ReadsBeside::readAside); the next setLinesText
  /// makes them the content, and a failed read fails it.
  void readAside(platform::OpenFile& file, const text::FilePlace* place = nullptr,
                 bool gentle = false) {
    reads_.readAside(file, place, gentle);
  }
  static constexpr std::uint64_t ReadAsideFrom = ReadsBeside::ReadAsideFrom;
  /// Starts the read of `file` ahead of the reload that will take it (ReadsBeside::readAhead).
  void readAhead(platform::OpenFile& file, const text::FilePlace* place = nullptr) {
    reads_.readAhead(file, place);
  }
  void dropReadAhead() { reads_.dropReadAhead(); }
  /// A read aside tells how far it has come (readingGoesOn) once it has taken this long.
  void setProgressAfter(int milliseconds) { reads_.setProgressAfter(milliseconds); }
  static constexpr int ProgressAfter = ReadsBeside::ProgressAfter;

  /// Nesting counter: going 0 -> 1 stops painting, going back 1 -> 0 repaints at once.
  void beginUpdate();
  void endUpdate();
  int updateDepth() const { return updateDepth_; }

  /// While on, the user can't type but can still scroll, select and copy.
  void setReadOnly(bool readOnly);
  bool isReadOnly() const;

  /// Display lines after word wrap at the current width, less a trailing empty one. Throws
  /// platform::Exception(CapacityExceededMessage) when the text was refused since it was set (it
  /// is dropped then, and the area is empty).
  int lineCount();
  /// Moves the view `lines` display lines down (up when negative), at most until the last display
  /// line stands at the top and at least back to the first line.
  void scrollLines(int lines);
  /// The display line (0-based) at the top of the view.
  int firstVisibleLine();
  /// The vertical scroll bar's position and maximum; the minimum is always 0.
  int verticalScrollValue();
  int verticalScrollMaximum();
  /// The horizontal scroll bar's maximum; 0 because lines wrap.
  int horizontalScrollMaximum() const;

  /// Invalidates the text area and paints it before returning.
  void repaintNow();

  /// The text the user has selected, with CR LF line breaks.
  std::string selectedText() const;

  /// Whether the read-only log view is the face shown now (else the editor).
  bool showsLogView() const { return face_ == Face::LogView; }
  /// The log view and its text, for find in the log and for whoever makes it readable by screen
  /// readers.
  LogView& logView() const { return *logView_; }
  const text::LogText& logText() const { return text_; }

 signals:
  /// The file that lines were read from no longer holds them (see LogView::fileChanged): the area
  /// shows none of them until it is given a text again, which should be the file read now.
  void fileChanged();
  /// The file's lines can't be read now, for `reason` (see LogView::fileUnreadable).
  void fileUnreadable(const QByteArray& reason);
  /// A read aside that takes time has come `permille` of the way.
  void readingGoesOn(int permille);
  /// That read has ended, however it ended.
  void readingEnded();

 private:
  enum class Face { Editor, LogView };
  /// What the face shown still has to get of what was set within a batch update.
  enum class Pending {
    Nothing,
    /// The log view was emptied and not yet told: the next text usually follows at once and most
    /// often goes on from the old one, which the view handles cheaply.
    ClearLogView,
    /// The editor has yet to be filled from the text.
    FillEditor,
  };

  /// Makes `bytes` the content of the text, and tells the log view.
  text::TextChange setLogViewText(std::string_view bytes);
  /// The log view after a reload that brought the same text: from the top, nothing selected, the
  /// caret where it was.
  void showLogViewAsReloaded();
  /// After the text changed while the editor is the face: fills it now, or once the batch ends.
  void editorTextChanged();
  /// Brings what was set but not yet handed to the face that shows it.
  void settlePending();
  void showLogView();
  void showEditor();
  /// Runs once events are processed: shows the editor if the text area is still writable then.
  void scheduleFaceCheck();
  void checkFace();
  void enablePainting();

  /// Fills the editor with the text, decoded, and shows it from the top.
  void fillEditor();

  text::LogText text_;
  EditorFace* const editor_;
  LogView* const logView_;
  /// Reads the file beside the window; declared after the view, whose limits its reads take.
  ReadsBeside reads_;
  QStackedLayout* const faces_;
  Face face_ = Face::Editor;
  Pending pending_ = Pending::Nothing;
  bool readOnly_ = false;
  int updateDepth_ = 0;
  bool faceCheckScheduled_ = false;
  /// The shown face was just painted as it is: nothing changed since and no event ran.
  bool paintedAsIs_ = false;
};
